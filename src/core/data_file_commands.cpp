#include "core/data_file_commands.h"

#include "core/app_data.h"
#include "core/paths.h"
#include "core/text.h"

#include <ctime>

namespace core {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view invalid_utf8 = "stream did not contain valid UTF-8";

// The whole file as UTF-8 text, or the cause of the failure.
std::expected<std::string, std::string> read_text_file(const Context& context,
                                                       const fs::path& path) {
    auto bytes = context.ops.files.read_file(path);
    if (!bytes) {
        return std::unexpected(context.ops.system.error_text(bytes.error()));
    }
    if (!text::is_valid_utf8(*bytes)) {
        return std::unexpected(std::string(invalid_utf8));
    }
    return std::move(*bytes);
}

void set_aside_unreadable_state(const Context& context, const fs::path& state_path,
                                std::string_view bytes) {
    std::tm now = context.ops.system.local_time_now();
    char stamp[32];
    std::size_t length = std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &now);
    fs::path copy = state_path;
    copy.replace_filename("profiles.unreadable-" + std::string(stamp, length) + ".json");
    (void)context.ops.files.write_file_atomically(copy,
                                                  bytes); // best effort: the load fails anyway
}

std::string quoted_path(const std::string& path) {
    return "\"" + path + "\"";
}

// A NUL would silently cut the path short at the system call and name another file.
constexpr std::string_view nul_in_path = "file name contained an unexpected NUL byte";

bool holds_nul(const std::string& path) {
    return path.find('\0') != std::string::npos;
}

} // namespace

CommandResult log_message_command(const Context& context, const ArgReader& arguments) {
    auto message = arguments.text("message");
    if (!message) {
        return std::unexpected(message.error());
    }
    if (auto appended = append_log_line(context, *message); !appended) {
        return std::unexpected(appended.error());
    }
    return Json(nullptr);
}

CommandResult get_log_command(const Context& context, const ArgReader&) {
    auto log_path = resolve_log_file_path(context);
    if (!log_path) {
        return std::unexpected(log_path.error());
    }
    if (!context.ops.files.attributes(*log_path)) {
        return Json("");
    }
    auto content = read_text_file(context, *log_path);
    if (!content) {
        return std::unexpected("Could not read log file: " + content.error());
    }
    return Json(std::move(*content));
}

CommandResult clear_log_command(const Context& context, const ArgReader&) {
    auto log_path = resolve_log_file_path(context);
    if (!log_path) {
        return std::unexpected(log_path.error());
    }
    if (!context.ops.files.attributes(*log_path)) {
        return Json(nullptr);
    }
    if (auto removed = context.ops.files.remove_file(*log_path); !removed) {
        return std::unexpected("Could not clear log file: " +
                               context.ops.system.error_text(removed.error()));
    }
    return Json(nullptr);
}

CommandResult save_state_command(const Context& context, const ArgReader& arguments) {
    auto json = arguments.text("json");
    if (!json) {
        return std::unexpected(json.error());
    }
    auto state_path = resolve_state_file_path(context);
    if (!state_path) {
        return std::unexpected(state_path.error());
    }
    if (auto written = context.ops.files.write_file_atomically(*state_path, *json); !written) {
        return std::unexpected("Could not write saved state: " +
                               context.ops.system.error_text(written.error()));
    }
    return Json(nullptr);
}

CommandResult load_state_command(const Context& context, const ArgReader&) {
    auto state_path = resolve_state_file_path(context);
    if (!state_path) {
        return std::unexpected(state_path.error());
    }
    if (!context.ops.files.attributes(*state_path)) {
        return Json("");
    }
    auto bytes = context.ops.files.read_file(*state_path);
    if (!bytes) {
        return std::unexpected("Could not read saved state: " +
                               context.ops.system.error_text(bytes.error()));
    }
    if (!text::is_valid_utf8(*bytes)) {
        // The page starts over with a default state and saves it at once, which would replace
        // these bytes for good; keep a copy beside them first.
        set_aside_unreadable_state(context, *state_path, *bytes);
        return std::unexpected("Could not read saved state: " + std::string(invalid_utf8));
    }
    return Json(std::move(*bytes));
}

CommandResult export_profiles_command(const Context& context, const ArgReader& arguments) {
    auto path = arguments.text("path");
    if (!path) {
        return std::unexpected(path.error());
    }
    auto json = arguments.text("json");
    if (!json) {
        return std::unexpected(json.error());
    }
    if (holds_nul(*path)) {
        return std::unexpected("Could not write " + quoted_path(*path) + ": " +
                               std::string(nul_in_path));
    }
    if (auto written = context.ops.files.write_file_atomically(path_from_utf8(*path), *json);
        !written) {
        return std::unexpected("Could not write " + quoted_path(*path) + ": " +
                               context.ops.system.error_text(written.error()));
    }
    return Json(nullptr);
}

CommandResult import_profiles_command(const Context& context, const ArgReader& arguments) {
    auto path = arguments.text("path");
    if (!path) {
        return std::unexpected(path.error());
    }
    if (holds_nul(*path)) {
        return std::unexpected("Could not read " + quoted_path(*path) + ": " +
                               std::string(nul_in_path));
    }
    auto content = read_text_file(context, path_from_utf8(*path));
    if (!content) {
        return std::unexpected("Could not read " + quoted_path(*path) + ": " + content.error());
    }
    return Json(std::move(*content));
}

CommandResult path_exists_command(const Context& context, const ArgReader& arguments) {
    auto path = arguments.text("path");
    if (!path) {
        return std::unexpected(path.error());
    }
    if (path->empty() || holds_nul(*path)) {
        return Json(false);
    }
    return Json(context.ops.files.attributes(path_from_utf8(*path)).has_value());
}

} // namespace core
