#include "core/app_data.h"

#include "core/paths.h"

#include <algorithm>
#include <array>
#include <mutex>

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
    if (auto existing = files.attributes(*log_path); existing && existing->size > max_log_bytes) {
        (void)files.remove_file(*log_path); // when this fails the entry still goes to the big file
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

namespace {

// "{name}.tmp-{process id}-{n}": the temporary name of an atomic save of the file called name.
bool is_temporary_file_of(std::string_view name, std::string_view saved_name) {
    std::string prefix = std::string(saved_name) + ".tmp-";
    if (!name.starts_with(prefix)) {
        return false;
    }
    name.remove_prefix(prefix.size());
    std::size_t dash = name.find('-');
    auto all_digits = [](std::string_view part) {
        return !part.empty() &&
               std::ranges::all_of(part, [](char c) { return c >= '0' && c <= '9'; });
    };
    return dash != std::string_view::npos && all_digits(name.substr(0, dash)) &&
           all_digits(name.substr(dash + 1));
}

void remove_temporary_files_of(const Context& context, const fs::path& saved_file) {
    auto names = context.ops.files.list_folder(saved_file.parent_path());
    if (!names) {
        return;
    }
    std::string saved_name = utf8_from_path(saved_file.filename());
    for (const auto& name : *names) {
        if (is_temporary_file_of(utf8_from_path(name), saved_name)) {
            (void)context.ops.files.remove_file(saved_file.parent_path() / name);
        }
    }
}

} // namespace

void remove_leftover_temporary_files(const Context& context) {
    auto state_path = resolve_state_file_path(context);
    if (!state_path) {
        return;
    }
    remove_temporary_files_of(context, *state_path);
    // A linked state is saved beside the file it points at, so that is where a save cut short
    // left its temporary file.
    if (auto target = context.ops.files.resolve_links(*state_path);
        target && *target != *state_path) {
        remove_temporary_files_of(context, *target);
    }
}

} // namespace core
