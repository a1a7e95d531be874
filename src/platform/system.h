#pragma once

#include <chrono>
#include <ctime>
#include <expected>
#include <filesystem>
#include <functional>
#include <string>

namespace platform {

// A native error code: errno on POSIX, GetLastError() on Windows.
using OsCode = int;

// The file operations' own code for a pipe, a socket or a device met where a file of bytes
// belongs: reading or writing one could wait for ever. No system gives it; error_text names it.
inline constexpr OsCode not_a_regular_file = -0x0C0DE;

struct SystemOps {
    // The system's message for a code followed by " (os error {code})"; for not_a_regular_file,
    // "not a regular file".
    std::function<std::string(OsCode)> error_text;
    // The current wall-clock time broken down in the machine's local time zone.
    std::function<std::tm()> local_time_now;
    std::function<void(std::chrono::milliseconds)> sleep;
    // The user's roaming application-data folder, or the text of why it is unknown.
    std::function<std::expected<std::filesystem::path, std::string>()> roaming_data_dir;
    // Where the system asks a process to end by a signal: catches those signals (the second of
    // one kind ends the process as before) and gives a descriptor that becomes readable when one
    // arrives, or -1 when that cannot be set up. Left empty elsewhere.
    std::function<int()> watch_end_requests;
    // Hands the memory the process has freed back to the system, where the allocator keeps it
    // for later use instead. Left empty where the allocator gives it back by itself.
    std::function<void()> release_freed_memory;
};

SystemOps native_system_ops();

} // namespace platform
