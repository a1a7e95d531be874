#include "core/data_file_commands.h"

#include "core/app_data.h"
#include "core/paths.h"
#include "core/state_copies.h"
#include "text/utf8.h"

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

// A command that keeps the state file as it is before the page replaces it: the bytes of the file
// (read through its links) are copied into the data folder, and the file stays where it is, so a
// start that ends before the user has been told leaves the same file for the next start to find.
// The application now holds what the file holds: the next save may replace it.
CommandResult keep_state_file(const Context& context, std::string_view kind,
                              const std::string& failure) {
    auto state_path = resolve_state_file_path(context);
    if (!state_path) {
        return std::unexpected(state_path.error());
    }
    const auto& files = context.ops.files;
    auto target = files.resolve_links(*state_path);
    if (!target) {
        return std::unexpected(failure + context.ops.system.error_text(target.error()));
    }
    auto info = files.attributes(*target);
    if (!info && files.is_not_found(info.error())) {
        return Json(nullptr);
    }
    // Reading a pipe or a device could wait for ever; a folder is no file to copy either.
    if (info && !info->is_regular_file && !info->is_directory) {
        return std::unexpected(failure + "not a regular file");
    }
    auto bytes = files.read_file(*target);
    if (!bytes) {
        return std::unexpected(failure + context.ops.system.error_text(bytes.error()));
    }
    auto kept = keep_state_bytes(context, *state_path, kind, *bytes, *target);
    if (!kept) {
        return std::unexpected(failure + kept.error());
    }
    remember_state_bytes(*context.known_state, *bytes, *target);
    return Json(utf8_from_path(*kept));
}

// A version of the saved state that only the file holds.
struct UnseenState {
    bool present = false;
    std::string bytes;
};

// What a save of `json` would lose: the file's bytes when it is a plain file that holds neither
// what this process last read, wrote or kept nor `json` itself. A file it cannot read is one it
// cannot keep, so the save must not go on. A pipe or a device in the file's place holds no saved
// state, and reading it could wait for ever.
std::expected<UnseenState, platform::OsCode>
unseen_state(const Context& context, const fs::path& target, std::string_view json) {
    const auto& files = context.ops.files;
    auto info = files.attributes(target);
    if (!info) {
        if (files.is_not_found(info.error())) {
            return UnseenState{};
        }
        return std::unexpected(info.error());
    }
    if (!info->is_regular_file && !info->is_directory) {
        return UnseenState{};
    }
    auto bytes = files.read_file(target);
    if (!bytes) {
        return std::unexpected(bytes.error());
    }
    if (*bytes == json || holds_known_state_bytes(*context.known_state, *bytes)) {
        return UnseenState{};
    }
    return UnseenState{.present = true, .bytes = std::move(*bytes)};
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
    if (auto cleared = start_log_afresh(context, *log_path); !cleared) {
        return std::unexpected("Could not clear log file: " +
                               context.ops.system.error_text(cleared.error()));
    }
    return Json(nullptr);
}

namespace {

// Writes the state over "profiles.json", or over the file it links to, keeping first a version of
// it that this process never loaded, wrote or kept.
CommandResult save_state_text(const Context& context, const std::string& json) {
    auto state_path = resolve_state_file_path(context);
    if (!state_path) {
        return std::unexpected(state_path.error());
    }
    const auto& files = context.ops.files;
    auto failed = [&](platform::OsCode code) -> CommandResult {
        return std::unexpected("Could not write saved state: " +
                               context.ops.system.error_text(code));
    };
    // A state file that the user made a link (to a synced folder, another drive) stays one: the
    // file it points at takes the save. When that file has gone (a sync deleted it), the link
    // still leads where this process last read or wrote it; a link that never led to a file it
    // knew (a drive not there since start) takes no save.
    auto target = files.resolve_links(*state_path);
    if (!target && files.is_not_found(target.error())) {
        if (auto known = known_state_location(*context.known_state)) {
            target = *known;
        }
    }
    if (!target) {
        return failed(target.error());
    }
    auto unseen = unseen_state(context, *target, json);
    if (!unseen) {
        return failed(unseen.error());
    }
    // A version that came from outside is kept first; one that cannot be kept stays.
    Json answer = nullptr;
    if (unseen->present) {
        auto kept = keep_state_bytes(context, *state_path, original_copy, unseen->bytes, *target);
        if (!kept) {
            return std::unexpected(
                "Could not write saved state: the file has changed since this window loaded or "
                "saved it, and that version could not be kept: " +
                kept.error());
        }
        answer = utf8_from_path(*kept);
    }
    if (auto written = files.write_file_atomically(*target, json); !written) {
        return failed(written.error());
    }
    remember_state_bytes(*context.known_state, json, *target);
    return answer;
}

} // namespace

CommandResult save_state_command(const Context& context, const ArgReader& arguments) {
    auto json = arguments.text("json");
    if (!json) {
        return std::unexpected(json.error());
    }
    return save_state_text(context, *json);
}

CommandResult restore_deleted_state(const Context& context, const std::string& json) {
    auto state_path = resolve_state_file_path(context);
    if (!state_path) {
        return std::unexpected(state_path.error());
    }
    // Through a link, the file it points at; a link whose file cannot be reached (a drive not
    // there) makes the save fail, as any save would.
    auto present = context.ops.files.attributes(*state_path);
    if (present || !context.ops.files.is_not_found(present.error())) {
        return Json(nullptr);
    }
    return save_state_text(context, json);
}

CommandResult load_state_command(const Context& context, const ArgReader&) {
    auto state_path = resolve_state_file_path(context);
    if (!state_path) {
        return std::unexpected(state_path.error());
    }
    const auto& files = context.ops.files;
    // Whatever this load meets, only the text it hands the page is known to the application.
    forget_state_bytes(*context.known_state);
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
    remember_state_bytes(*context.known_state, *bytes, *target);
    return Json(without_byte_order_mark(std::move(*bytes)));
}

CommandResult set_aside_state_command(const Context& context, const ArgReader&) {
    return keep_state_file(context, unreadable_copy, "Could not set aside saved state: ");
}

CommandResult keep_state_copy_command(const Context& context, const ArgReader&) {
    return keep_state_file(context, original_copy, "Could not keep a copy of saved state: ");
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
