#include "core/data_file_commands.h"

#include "core/app_data.h"
#include "core/paths.h"
#include "text/utf8.h"

#include <ctime>
#include <mutex>
#include <optional>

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

// The page starts over with a default state when it cannot use the saved one, and its first save
// would replace the file for good; the file is moved out of the way first, under a name that no
// earlier copy holds. When it cannot be moved, a copy of its bytes is the next best thing.
// Gives where the text is kept, or the cause of the failure.
std::expected<fs::path, std::string> set_aside_state_file(const Context& context,
                                                          const fs::path& state_path) {
    const auto& files = context.ops.files;
    std::tm now = context.ops.system.local_time_now();
    char stamp[32];
    std::size_t length = std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &now);
    std::string base = "profiles.unreadable-" + std::string(stamp, length);
    for (int attempt = 0; attempt < 100; ++attempt) {
        fs::path aside = state_path;
        aside.replace_filename(base + (attempt == 0 ? "" : "-" + std::to_string(attempt)) +
                               ".json");
        auto existing = files.attributes(aside);
        if (existing || !files.is_not_found(existing.error())) {
            continue;
        }
        auto moved = files.rename_file(state_path, aside);
        if (moved) {
            return aside;
        }
        auto bytes = files.read_file(state_path);
        if (!bytes) {
            return std::unexpected(context.ops.system.error_text(moved.error()));
        }
        if (auto copied = files.write_file_atomically(aside, *bytes); !copied) {
            return std::unexpected(context.ops.system.error_text(copied.error()));
        }
        return aside;
    }
    return std::unexpected(std::string("every name for the copy is taken"));
}

constexpr std::string_view byte_order_mark = "\xEF\xBB\xBF";

// Editors may start a UTF-8 file with a byte-order mark, which no JSON reader accepts.
std::string without_byte_order_mark(std::string text) {
    if (text.starts_with(byte_order_mark)) {
        text.erase(0, byte_order_mark.size());
    }
    return text;
}

// Bigger than any set of profiles a person keeps; a file beyond it is not an export.
constexpr std::uintmax_t max_import_bytes = 16 * 1024 * 1024;

std::string quoted_path(const std::string& path) {
    return "\"" + path + "\"";
}

// A NUL would silently cut the path short at the system call and name another file.
constexpr std::string_view nul_in_path = "file name contained an unexpected NUL byte";

bool holds_nul(const std::string& path) {
    return path.find('\0') != std::string::npos;
}

struct ExportArguments {
    std::string path;
    std::string json;
};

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
    std::lock_guard reading(*context.log_lock);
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
    std::lock_guard clearing(*context.log_lock);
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
    const auto& files = context.ops.files;
    auto bytes = files.read_file(*state_path);
    if (!bytes) {
        if (files.is_not_found(bytes.error())) {
            return Json("");
        }
        return std::unexpected("Could not read saved state: " +
                               context.ops.system.error_text(bytes.error()));
    }
    if (!text::is_valid_utf8(*bytes)) {
        return std::unexpected("Could not read saved state: " + std::string(invalid_utf8));
    }
    return Json(without_byte_order_mark(std::move(*bytes)));
}

CommandResult set_aside_state_command(const Context& context, const ArgReader&) {
    auto state_path = resolve_state_file_path(context);
    if (!state_path) {
        return std::unexpected(state_path.error());
    }
    const auto& files = context.ops.files;
    if (auto present = files.attributes(*state_path);
        !present && files.is_not_found(present.error())) {
        return Json(nullptr);
    }
    auto kept = set_aside_state_file(context, *state_path);
    if (!kept) {
        return std::unexpected("Could not set aside saved state: " + kept.error());
    }
    return Json(utf8_from_path(*kept));
}

CommandResult export_profiles_command(const Context& context, const ArgReader& arguments) {
    auto export_to =
        arguments.record(arg("path", &ExportArguments::path), arg("json", &ExportArguments::json));
    if (!export_to) {
        return std::unexpected(export_to.error());
    }
    const auto& [path, json] = *export_to;
    if (holds_nul(path)) {
        return std::unexpected("Could not write " + quoted_path(path) + ": " +
                               std::string(nul_in_path));
    }
    if (auto written = context.ops.files.write_file_atomically(path_from_utf8(path), json);
        !written) {
        return std::unexpected("Could not write " + quoted_path(path) + ": " +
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
    fs::path file = path_from_utf8(*path);
    // Reading a pipe or a device would hold the host until something writes to it, and a huge
    // file would take all its memory.
    if (auto info = context.ops.files.attributes(file); info && !info->is_regular_file) {
        return std::unexpected("Could not read " + quoted_path(*path) + ": not a regular file");
    } else if (info && info->size > max_import_bytes) {
        return std::unexpected("Could not read " + quoted_path(*path) + ": larger than 16 MiB");
    }
    auto content = read_text_file(context, file);
    if (!content) {
        return std::unexpected("Could not read " + quoted_path(*path) + ": " + content.error());
    }
    return Json(without_byte_order_mark(std::move(*content)));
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
