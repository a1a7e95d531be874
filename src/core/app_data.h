#pragma once
// The application data folder with its two files, and the launch log's one writer.

#include "core/context.h"

#include <ctime>
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

namespace core {

inline constexpr std::string_view app_identifier = "com.tovrin.zenthraloader";
inline constexpr std::string_view log_file_name = "launch-log.txt";
inline constexpr std::string_view state_file_name = "profiles.json";

// A log larger than this starts afresh before the next entry; one of exactly this size is kept.
inline constexpr std::uintmax_t max_log_bytes = 524'288;

// Both create the data folder when it is missing.
std::expected<std::filesystem::path, std::string> resolve_log_file_path(const Context& context);
std::expected<std::filesystem::path, std::string> resolve_state_file_path(const Context& context);

// "[%Y-%m-%d %H:%M:%S] " + text + "\n"
std::string format_log_line(const std::tm& local_time, std::string_view text);

// Safe from any thread: entries are written whole, one at a time, under the context's log lock.
std::expected<void, std::string> append_log_line(const Context& context, std::string_view text);

// Empties the log, under the context's log lock, which the caller holds. A plain log is deleted
// and the next entry starts a new file; a log that the user made a link (to keep it on another
// drive) stays one, and the file it points at is emptied where it is.
std::expected<void, platform::OsCode> start_log_afresh(const Context& context,
                                                       const std::filesystem::path& log_path);

// Saves and kept copies of the state cut short by a crash leave their temporary file behind; only
// this process's start, before its first save, may remove them. Failures are ignored: the files
// only take space.
void remove_leftover_temporary_files(const Context& context);

} // namespace core
