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

// Where a copy of the state file goes: "profiles.{kind}-{stamp}.json" beside it, under a name that
// no earlier copy holds, so no copy is ever replaced.
std::expected<fs::path, std::string>
free_copy_name(const Context& context, const fs::path& state_path, std::string_view kind) {
    std::tm now = context.ops.system.local_time_now();
    char stamp[32];
    std::size_t length = std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &now);
    std::string base = "profiles." + std::string(kind) + "-" + std::string(stamp, length);
    for (int attempt = 0; attempt < 100; ++attempt) {
        fs::path copy = state_path;
        copy.replace_filename(base + (attempt == 0 ? "" : "-" + std::to_string(attempt)) + ".json");
        auto existing = context.ops.files.attributes(copy);
        if (!existing && context.ops.files.is_not_found(existing.error())) {
            return copy;
        }
    }
    return std::unexpected(std::string("every name for the copy is taken"));
}

// Writes a copy of the state file's bytes; gives the cause of a failure.
std::expected<fs::path, std::string> write_copy(const Context& context, const fs::path& copy,
                                                std::string_view bytes) {
    if (auto written = context.ops.files.write_file_atomically(copy, bytes); !written) {
        return std::unexpected(context.ops.system.error_text(written.error()));
    }
    return copy;
}

// The bytes of the state file (read through its links) into a new file beside it.
std::expected<fs::path, std::string>
copy_state_file(const Context& context, const fs::path& state_path, std::string_view kind) {
    auto copy = free_copy_name(context, state_path, kind);
    if (!copy) {
        return copy;
    }
    auto bytes = context.ops.files.read_file(state_path);
    if (!bytes) {
        return std::unexpected(context.ops.system.error_text(bytes.error()));
    }
    return write_copy(context, *copy, *bytes);
}

// The page starts over with a default state when it cannot use the saved one, and its first save
// would replace the file for good; the file is moved out of the way first. When it cannot be
// moved, a copy of its bytes is the next best thing. A state file that is a link stays where it
// is, pointing where the user made it point: only the bytes of its file are copied aside.
// Gives where the text is kept, or the cause of the failure.
std::expected<fs::path, std::string>
set_aside_state_file(const Context& context, const fs::path& state_path, bool is_link) {
    if (is_link) {
        return copy_state_file(context, state_path, "unreadable");
    }
    auto aside = free_copy_name(context, state_path, "unreadable");
    if (!aside) {
        return aside;
    }
    auto moved = context.ops.files.rename_file(state_path, *aside);
    if (moved) {
        return aside;
    }
    auto bytes = context.ops.files.read_file(state_path);
    if (!bytes) {
        return std::unexpected(context.ops.system.error_text(moved.error()));
    }
    return write_copy(context, *aside, *bytes);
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
    // A state file that the user made a link (to a synced folder, another drive) stays one: the
    // file it points at takes the save.
    auto target = context.ops.files.resolve_links(*state_path);
    if (!target) {
        return std::unexpected("Could not write saved state: " +
                               context.ops.system.error_text(target.error()));
    }
    if (auto written = context.ops.files.write_file_atomically(*target, *json); !written) {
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
    // A link whose file is gone (a drive not there yet) is a state that cannot be read, never
    // the first start that a missing file means.
    auto target = files.resolve_links(*state_path);
    if (!target) {
        return std::unexpected("Could not read saved state: " +
                               context.ops.system.error_text(target.error()));
    }
    auto bytes = files.read_file(*target);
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
    auto target = files.resolve_links(*state_path);
    if (!target) {
        return std::unexpected("Could not set aside saved state: " +
                               context.ops.system.error_text(target.error()));
    }
    if (auto present = files.attributes(*state_path);
        !present && files.is_not_found(present.error())) {
        return Json(nullptr);
    }
    auto kept = set_aside_state_file(context, *state_path, *target != *state_path);
    if (!kept) {
        return std::unexpected("Could not set aside saved state: " + kept.error());
    }
    return Json(utf8_from_path(*kept));
}

CommandResult keep_state_copy_command(const Context& context, const ArgReader&) {
    auto state_path = resolve_state_file_path(context);
    if (!state_path) {
        return std::unexpected(state_path.error());
    }
    const auto& files = context.ops.files;
    if (auto present = files.attributes(*state_path);
        !present && files.is_not_found(present.error())) {
        return Json(nullptr);
    }
    auto kept = copy_state_file(context, *state_path, "original");
    if (!kept) {
        return std::unexpected("Could not keep a copy of saved state: " + kept.error());
    }
    return Json(utf8_from_path(*kept));
}

CommandResult get_state_path_command(const Context& context, const ArgReader&) {
    auto state_path = resolve_state_file_path(context);
    if (!state_path) {
        return std::unexpected(state_path.error());
    }
    return Json(utf8_from_path(*state_path));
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
