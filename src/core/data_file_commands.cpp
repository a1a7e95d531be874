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

// Where the state's bytes now are, with the drive their folder is on.
StatePlace place_of(const Context& context, const fs::path& location) {
    auto drive = context.ops.files.drive_of(location.parent_path());
    return {.location = location,
            .drive = drive ? std::optional<platform::DriveId>(*drive) : std::nullopt};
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
    remember_state_bytes(*context.known_state, *bytes, place_of(context, *target));
    return Json(utf8_from_path(*kept));
}

// A version of the saved state that only the file holds.
struct UnseenState {
    bool present = false;
    std::string bytes;
};

// What a save of `json` would lose: the file's bytes when it is a plain file that holds neither
// what this process last read, wrote or kept nor `json` itself. A file it cannot read is one it
// cannot keep, so the save must not go on. Nor can it over a pipe or a device: that is something
// of the user's, not a saved state, and reading or writing it could wait for ever.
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
        return std::unexpected(platform::not_a_regular_file);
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
    auto existing = context.ops.files.attributes(*log_path);
    if (!existing) {
        return Json(nullptr);
    }
    // Only a file of bytes is the log: a pipe or a device in its place is something of the
    // user's, and stays.
    if (!existing->is_regular_file) {
        return std::unexpected("Could not clear log file: " +
                               context.ops.system.error_text(platform::not_a_regular_file));
    }
    if (auto cleared = start_log_afresh(context, *log_path); !cleared) {
        return std::unexpected("Could not clear log file: " +
                               context.ops.system.error_text(cleared.error()));
    }
    return Json(nullptr);
}

namespace {

// The file that "profiles.json" links to is gone: a sync deleted it before writing its own, or
// its drive went away. It is written again only where it was: the link, read now, must still lead
// to that very place, and its folder must be on the drive it was on. Anywhere else (a link the
// user made or re-pointed meanwhile, the folder a drive was mounted on) the save would land where
// the user does not keep the state, and would hide, or be hidden by, the real one.
std::expected<fs::path, std::string> where_the_missing_file_was(const Context& context,
                                                                const fs::path& state_path) {
    const auto& files = context.ops.files;
    const std::string name = utf8_from_path(state_path.filename());
    auto leads_to = files.link_destination(state_path);
    if (!leads_to) {
        const std::string cause = context.ops.system.error_text(leads_to.error());
        return std::unexpected(files.is_not_found(leads_to.error())
                                   ? name + " links to a folder that is not there: " + cause
                                   : cause);
    }
    const std::string missing =
        name + " links to \"" + utf8_from_path(*leads_to) + "\", which is not there";
    auto known = known_state_place(*context.known_state);
    if (!known || known->location != *leads_to) {
        return std::unexpected(missing +
                               ", and the state was not loaded from or saved to that place");
    }
    auto drive = files.drive_of(leads_to->parent_path());
    if (!drive) {
        return std::unexpected(context.ops.system.error_text(drive.error()));
    }
    if (known->drive != *drive) {
        return std::unexpected(missing + ", and its folder is not on the drive it was on when "
                                         "the state was loaded or saved");
    }
    return *leads_to;
}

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
    // file it points at takes the save.
    auto target = files.resolve_links(*state_path);
    if (!target && files.is_not_found(target.error())) {
        auto place = where_the_missing_file_was(context, *state_path);
        if (!place) {
            return std::unexpected("Could not write saved state: " + place.error());
        }
        target = *place;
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
    remember_state_bytes(*context.known_state, json, place_of(context, *target));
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
    // Through a link, the file it points at. When that has gone, the state goes only where a save
    // would take it, which may be nowhere: a link re-pointed, a drive not there.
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
    remember_state_bytes(*context.known_state, *bytes, place_of(context, *target));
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
