#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// Why the host ended a tool before it had finished, if it did.
enum class CutShort { no, time_limit, abandoned };

struct ProcessOutput {
    int exit_code = 0;
    std::string out; // standard output, raw bytes
    std::string err; // standard error, raw bytes
    // Unless `no`, the host ended the tool together with every process it started: out and err
    // hold what it wrote until then, and the exit code tells nothing.
    CutShort cut_short = CutShort::no;
};

// How long the host waits for a tool. Empty: until the tool ends by itself.
struct ToolWait {
    // Once this much time has passed, the tool is ended with every process it started.
    std::optional<std::chrono::milliseconds> time_limit;
    // Once this is true (the application quits), the tool is ended the same way, within a
    // fraction of a second.
    const std::atomic<bool>* abandon = nullptr;
};

// Why a process has no creation time to give.
enum class NoCreationTime {
    no_process, // no process has the id: the one that had it has ended
    unreadable, // a process has the id, but the system does not tell its creation time
};

struct ProcessOps {
    // Starts a system tool by name without a console window, with an empty standard input, and
    // waits for it as `wait` says, capturing both outputs in full (read side by side, so that
    // neither pipe can stall the child). Each argument reaches the tool as exactly one argument.
    // A bare name is looked for in the host executable's own folder first (where the stand-ins
    // live off Windows), then in the system's usual places and PATH.
    // The error is the text of a start failure: "program not found" when no folder holds the
    // tool, "nul byte found in provided data" when the name or an argument holds NUL, otherwise
    // the system's error text. A tool that runs and fails is no error: its exit code tells, and a
    // tool ended by a signal (POSIX) gives 128 + the signal number. Neither is a tool that the
    // host ended: its output says so.
    std::function<std::expected<ProcessOutput, std::string>(
        const std::string& tool, const std::vector<std::string>& args, const ToolWait& wait)>
        run_hidden;
    // What a system tool wrote into a pipe, as UTF-8 text with each undecodable sequence
    // replaced by U+FFFD. Windows tools write in the console's OEM code page (a localised error
    // text is not UTF-8); the stand-ins write UTF-8.
    std::function<std::string(std::string_view bytes)> decode_output;
    // When the process that now has this id was created, as a number that only the same process
    // gives again (ids are reused once a process has ended).
    std::function<std::expected<std::uint64_t, NoCreationTime>(std::uint32_t pid)> creation_time;
};

ProcessOps native_process_ops();

} // namespace platform
