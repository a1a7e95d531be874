#include "core/app_data.h"

#include "core/paths.h"

#include <array>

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

} // namespace core
