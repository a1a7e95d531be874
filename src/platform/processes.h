#pragma once

#include <expected>
#include <functional>
#include <string>
#include <vector>

namespace platform {

struct ProcessOutput {
    int exit_code = 0;
    std::string out; // standard output, raw bytes
    std::string err; // standard error, raw bytes
};

struct ProcessOps {
    // Starts a system tool by name without a console window, with an empty standard input, and
    // waits for it without a time-out, capturing both outputs in full. The error is the text of
    // a start failure ("program not found", "nul byte found in provided data", or the system's
    // error text).
    std::function<std::expected<ProcessOutput, std::string>(const std::string& tool,
                                                            const std::vector<std::string>& args)>
        run_hidden;
};

ProcessOps native_process_ops();

} // namespace platform
