#include "core/app_data.h"

#include "core/paths.h"
#include "core/state_copies.h"

#include <algorithm>
#include <array>
#include <mutex>
#include <optional>

namespace core {
namespace {

namespace fs = std::filesystem;

std::expected<fs::path, std::string> resolve_data_file(const Context& context,
                                                       std::string_view file_name) {
    auto roaming = context.ops.system.roaming_data_dir();
    if (!roaming) {
        return std::unexpected("Could not resolve app data dir: " + roaming.error());
    }
    fs::path folder = *roaming / path_from_utf8(app_identifier);
    if (!context.ops.files.attributes(folder)) {
        if (auto created = context.ops.files.create_directories(folder); !created) {
            return std::unexpected("Could not create app data dir: " +
                                   context.ops.system.error_text(created.error()));
        }
    }
    return folder / path_from_utf8(file_name);
}

} // namespace

std::expected<fs::path, std::string> resolve_log_file_path(const Context& context) {
    return resolve_data_file(context, log_file_name);
}

std::expected<fs::path, std::string> resolve_state_file_path(const Context& context) {
    return resolve_data_file(context, state_file_name);
}

std::string format_log_line(const std::tm& local_time, std::string_view text) {
    std::array<char, 32> stamp{};
    std::size_t length =
        std::strftime(stamp.data(), stamp.size(), "%Y-%m-%d %H:%M:%S", &local_time);
    std::string line;
    line.reserve(length + text.size() + 4);
    line += '[';
    line.append(stamp.data(), length);
    line += "] ";
    line += text;
    line += '\n';
    return line;
}

std::expected<void, std::string> append_log_line(const Context& context, std::string_view text) {
    std::lock_guard writing(*context.log_lock);
    auto log_path = resolve_log_file_path(context);
    if (!log_path) {
        return std::unexpected(log_path.error());
    }
    const auto& files = context.ops.files;
    if (auto existing = files.attributes(*log_path);
        existing && existing->is_regular_file && existing->size > max_log_bytes) {
        (void)start_log_afresh(context, *log_path); // on failure the entry goes to the big file
    }
    std::string line = format_log_line(context.ops.system.local_time_now(), text);
    auto appended = files.append_to_file(*log_path, line);
    if (!appended) {
        const char* action = appended.error().stage == platform::AppendError::Stage::open
                                 ? "Could not open log file: "
                                 : "Could not write log file: ";
        return std::unexpected(action + context.ops.system.error_text(appended.error().code));
    }
    return {};
}

std::expected<void, platform::OsCode> start_log_afresh(const Context& context,
                                                       const fs::path& log_path) {
    const auto& files = context.ops.files;
    auto target = files.resolve_links(log_path);
    if (!target) {
        return std::unexpected(target.error());
    }
    // Deleting the link would leave every entry in the file it points at, and the next entry
    // in a plain log of its own. Emptied in place, that file needs no room for a new one in its
    // folder either.
    if (*target != log_path) {
        return files.empty_file(*target);
    }
    return files.remove_file(log_path);
}

namespace {

// The name of the file that "{name}.tmp-{process id}-{n}", the temporary file of an atomic write,
// was to replace; nothing when the name is of no such file.
std::optional<std::string_view> saved_name_of_temporary(std::string_view name) {
    constexpr std::string_view marker = ".tmp-";
    std::size_t at = name.rfind(marker);
    if (at == std::string_view::npos || at == 0) {
        return std::nullopt;
    }
    std::string_view numbers = name.substr(at + marker.size());
    std::size_t dash = numbers.find('-');
    auto is_number = [](std::string_view part) {
        return !part.empty() &&
               std::ranges::all_of(part, [](char c) { return c >= '0' && c <= '9'; });
    };
    if (dash == std::string_view::npos || !is_number(numbers.substr(0, dash)) ||
        !is_number(numbers.substr(dash + 1))) {
        return std::nullopt;
    }
    return name.substr(0, at);
}

// Removes the temporary files in the folder whose saved file's name passes the test.
template <typename IsSavedName>
void remove_temporary_files_in(const Context& context, const fs::path& folder,
                               IsSavedName is_saved_name) {
    auto names = context.ops.files.list_folder(folder);
    if (!names) {
        return;
    }
    for (const auto& name : *names) {
        std::string text = utf8_from_path(name);
        if (auto saved = saved_name_of_temporary(text); saved && is_saved_name(*saved)) {
            (void)context.ops.files.remove_file(folder / name);
        }
    }
}

} // namespace

void remove_leftover_temporary_files(const Context& context) {
    auto state_path = resolve_state_file_path(context);
    if (!state_path) {
        return;
    }
    // Copies of the state are kept in the data folder, beside the state file or its link.
    std::string state_name = utf8_from_path(state_path->filename());
    remove_temporary_files_in(context, state_path->parent_path(), [&](std::string_view saved) {
        return saved == state_name || is_state_copy_name(saved);
    });
    // A linked state is saved beside the file it points at, so that is where a save cut short
    // left its temporary file.
    if (auto target = context.ops.files.resolve_links(*state_path);
        target && *target != *state_path) {
        std::string target_name = utf8_from_path(target->filename());
        remove_temporary_files_in(context, target->parent_path(),
                                  [&](std::string_view saved) { return saved == target_name; });
    }
}

} // namespace core
