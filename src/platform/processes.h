#pragma once

#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

struct ProcessOutput {
    int exit_code = 0;
    std::string out; // standard output, raw bytes
    std::string err; // standard error, raw bytes
};

struct ProcessOps {
    // Starts a system tool by name without a console window, with an empty standard input, and
    // waits for it without a time-out, capturing both outputs in full (read side by side, so
    // that neither pipe can stall the child). Each argument reaches the tool as exactly one
    // argument. A bare name is looked for in the host executable's own folder first (where the
    // stand-ins live off Windows), then in the system's usual places and PATH.
    // The error is the text of a start failure: "program not found" when no folder holds the
    // tool, "nul byte found in provided data" when the name or an argument holds NUL, otherwise
    // the system's error text. A tool that runs and fails is no error: its exit code tells, and a
    // tool ended by a signal (POSIX) gives 128 + the signal number.
    std::function<std::expected<ProcessOutput, std::string>(const std::string& tool,
                                                            const std::vector<std::string>& args)>
        run_hidden;
    // What a system tool wrote into a pipe, as UTF-8 text with each undecodable sequence
    // replaced by U+FFFD. Windows tools write in the console's OEM code page (a localised error
    // text is not UTF-8); the stand-ins write UTF-8.
    std::function<std::string(std::string_view bytes)> decode_output;
    // When the process that now has this id was created, as a number that only the same process
    // gives again (ids are reused once a process has ended). Nothing when no process has the id
    // or its time cannot be read.
    std::function<std::optional<std::uint64_t>(std::uint32_t pid)> creation_time;
};

ProcessOps native_process_ops();

} // namespace platform
