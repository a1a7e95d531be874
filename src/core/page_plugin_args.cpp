/*
 * Turns the JSON arguments of the page's window, dialog, notification and event commands into
 * typed records. Every bad argument is reported as error text, and the file also shapes what the
 * dialogs send back. Required values and type errors go through ArgReader, while local helpers let
 * absent or null options fall back to empty text or false. Dialog and notification settings sit
 * inside a nested "options" object found by options_of; label, message and event fields sit at the
 * top level.
 */
#include "core/page_plugin_args.h"

#include "core/args.h"

#include <algorithm>

namespace core {
namespace {

// Example: invalid("handler", "plugin:event|listen", d) gives "invalid args `handler` for command
// `plugin:event|listen`: " followed by d.
std::string invalid(std::string_view key, std::string_view command, const std::string& detail) {
    return "invalid args `" + std::string(key) + "` for command `" + std::string(command) +
           "`: " + detail;
}

// An optional text option: absent and null both give the empty text.
std::expected<std::string, std::string> optional_string(std::string_view command,
                                                        const Json& options, std::string_view key) {
    ArgReader reader(command, options);
    // The reader's error passes through unchanged. An empty optional is turned into "" on the next
    // lines.
    auto value = reader.optional_text(key);
    if (!value) {
        return std::unexpected(value.error());
    }
    return value->value_or("");
}

std::expected<bool, std::string> optional_bool(std::string_view command, const Json& options,
                                               std::string_view key) {
    // Absent, null, or options that are not an object give false without asking the reader. Only a
    // present, non-null value is read, so a wrong type there is reported as an error.
    if (!options.is_object() || !options.contains(key) || options.at(key).is_null()) {
        return false;
    }
    return ArgReader(command, options).boolean(key);
}

const Json& options_of(const Json& arguments) {
    // A static empty object lets the function return a reference in every case. A missing or
    // non-object "options" (for example, options: 5) gives no error; every option simply takes its
    // default.
    static const Json none = Json::object();
    if (arguments.is_object() && arguments.contains("options") &&
        arguments.at("options").is_object()) {
        return arguments.at("options");
    }
    return none;
}

std::expected<std::vector<FileFilter>, std::string> read_filters(std::string_view command,
                                                                 const Json& options) {
    std::vector<FileFilter> filters;
    // Absent or null "filters" gives an empty list rather than an error.
    if (!options.contains("filters") || options.at("filters").is_null()) {
        return filters;
    }
    const Json& list = options.at("filters");
    if (!list.is_array()) {
        return std::unexpected(
            invalid("filters", command,
                    "invalid type: " + describe_json_value(list) + ", expected a sequence"));
    }
    // Each item must have a text "name". The first item that fails ends the whole read with the
    // reader's error.
    for (const Json& item : list) {
        ArgReader reader(command, item);
        auto name = reader.text("name");
        if (!name) {
            return std::unexpected(name.error());
        }
        FileFilter filter{*name, {}};
        // Extensions are read leniently: a missing or non-array field gives none, and non-text
        // elements are skipped. For example, ["png", 3, "jpg"] yields png and jpg.
        if (item.is_object() && item.contains("extensions") && item.at("extensions").is_array()) {
            for (const Json& extension : item.at("extensions")) {
                if (extension.is_string()) {
                    filter.extensions.push_back(extension.get<std::string>());
                }
            }
        }
        filters.push_back(std::move(filter));
    }
    return filters;
}

// Removes every character found anywhere in forbidden. text is taken by value, so the caller's
// string is left as it was.
std::string without(std::string text, std::string_view forbidden) {
    std::erase_if(text, [&](char c) { return forbidden.find(c) != std::string_view::npos; });
    return text;
}

} // namespace

std::expected<std::string, std::string> read_window_label(std::string_view command,
                                                          const Json& arguments) {
    auto label = optional_string(command, arguments, "label");
    if (!label) {
        return std::unexpected(label.error());
    }
    // An absent label, a null label and "" all resolve to "main". Any other label, such as
    // "settings", is refused.
    if (label->empty() || *label == "main") {
        return std::string("main");
    }
    return std::unexpected(std::string("window not found"));
}

std::expected<MessageOptions, std::string> read_message_options(std::string_view command,
                                                                const Json& arguments) {
    MessageOptions options;
    ArgReader reader(command, arguments);
    // message is the only required field; title, kind and buttons are read leniently below.
    auto message = reader.text("message");
    if (!message) {
        return std::unexpected(message.error());
    }
    options.message = *message;
    auto title = optional_string(command, arguments, "title");
    auto kind = optional_string(command, arguments, "kind");
    auto buttons = optional_string(command, arguments, "buttons");
    // All three are read before any is checked, so the error returned is the first of title, kind,
    // buttons that failed.
    for (auto* read : {&title, &kind, &buttons}) {
        if (!*read) {
            return std::unexpected(read->error());
        }
    }
    options.title = *title;
    // Only the exact texts "warning" and "error" select those kinds. Anything else, including ""
    // or "Warning", gives info.
    options.kind = *kind == "warning" ? MessageKind::warning
                   : *kind == "error" ? MessageKind::error
                                      : MessageKind::info;
    // Only the exact text "OkCancel" asks for two buttons; any other value gives the single-button
    // form.
    options.ok_cancel = *buttons == "OkCancel";
    return options;
}

std::expected<FileDialogOptions, std::string> read_file_dialog_options(std::string_view command,
                                                                       const Json& arguments) {
    const Json& options = options_of(arguments);
    FileDialogOptions result;
    // All five are read before checking, and errors are reported in the fixed order multiple,
    // directory, title, defaultPath, filters.
    auto multiple = optional_bool(command, options, "multiple");
    auto directory = optional_bool(command, options, "directory");
    auto title = optional_string(command, options, "title");
    auto default_path = optional_string(command, options, "defaultPath");
    auto filters = read_filters(command, options);
    if (!multiple || !directory) {
        return std::unexpected(!multiple ? multiple.error() : directory.error());
    }
    if (!title || !default_path) {
        return std::unexpected(!title ? title.error() : default_path.error());
    }
    if (!filters) {
        return std::unexpected(filters.error());
    }
    result.multiple = *multiple;
    result.directory = *directory;
    result.title = *title;
    result.default_path = *default_path;
    result.filters = std::move(*filters);
    return result;
}

std::expected<NotificationOptions, std::string> read_notification_options(std::string_view command,
                                                                          const Json& arguments) {
    const Json& options = options_of(arguments);
    // title is required inside options. With no options object, options_of gives an empty one, so
    // the reader reports title as missing.
    auto title = ArgReader(command, options).text("title");
    if (!title) {
        return std::unexpected(title.error());
    }
    auto body = optional_string(command, options, "body");
    if (!body) {
        return std::unexpected(body.error());
    }
    return NotificationOptions{*title, *body};
}

std::expected<ListenRequest, std::string> read_listen_request(std::string_view command,
                                                              const Json& arguments) {
    ArgReader reader(command, arguments);
    auto event = reader.text("event");
    if (!event) {
        return std::unexpected(event.error());
    }
    // The handler is checked here rather than by the reader, so a missing key and a non-integer
    // value each get their own text. A value such as 1.5 is refused with "expected i64".
    const Json* handler =
        arguments.is_object() && arguments.contains("handler") ? &arguments.at("handler") : nullptr;
    if (!handler) {
        return std::unexpected(
            invalid("handler", command,
                    "command " + std::string(command) + " missing required key handler"));
    }
    if (!handler->is_number_integer()) {
        return std::unexpected(
            invalid("handler", command,
                    "invalid type: " + describe_json_value(*handler) + ", expected i64"));
    }
    return ListenRequest{*event, handler->get<std::int64_t>()};
}

std::expected<UnlistenRequest, std::string> read_unlisten_request(std::string_view command,
                                                                  const Json& arguments) {
    // Both "event" and "eventId" are read into the record in one call, and any failure is the
    // reader's error.
    return ArgReader(command, arguments)
        .record(arg("event", &UnlistenRequest::event), arg("eventId", &UnlistenRequest::id));
}

// Example: {"Images", ["png", "(x)", ""]} and {"Bad", [";"]}. The first gives "*.png *.x" after
// "(x)" is cleaned and "" is skipped. The second cleans to nothing and is dropped, so the result
// is "Images (*.png *.x)".
std::string file_dialog_filter_text(const std::vector<FileFilter>& filters) {
    std::string text;
    for (const auto& filter : filters) {
        std::string patterns;
        for (const auto& extension : filter.extensions) {
            // Whitespace is stripped from extensions as well, because spaces separate the patterns
            // within one filter.
            auto clean = without(extension, "(); \t\n");
            if (clean.empty()) {
                continue;
            }
            patterns += (patterns.empty() ? "" : " ") + std::string("*.") + clean;
        }
        // A filter with no usable extension is left out entirely, name and all.
        if (patterns.empty()) {
            continue;
        }
        // Filters are joined with ";;". A name keeps its spaces but loses parentheses, semicolons
        // and newlines.
        text += (text.empty() ? "" : ";;") + without(filter.name, "();\n") + " (" + patterns + ")";
    }
    return text;
}

// Nothing chosen gives null whatever multiple is. With multiple set, even a single path comes back
// as a list; without it, only the first path is returned.
Json file_dialog_answer(const std::vector<std::string>& chosen, bool multiple) {
    if (chosen.empty()) {
        return nullptr;
    }
    if (multiple) {
        return Json(chosen);
    }
    return Json(chosen.front());
}

} // namespace core
