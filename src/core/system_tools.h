#pragma once
// Running the system tools that only query, close or register: each within the time limit, so
// that none can hold its command, or the application, for ever.

#include "core/context.h"

#include <chrono>
#include <expected>
#include <string>
#include <vector>

namespace core {

struct ToolFailure {
    // False: the tool could not be started, and text is the cause. True: the host ended it (it
    // ran past the time limit, or the application quits), and text is the whole error text of
    // the command, naming the tool and why it was ended.
    bool cut_short = false;
    std::string text;
};

// The command's error text for the failure: a start failure as "Could not run {tool}: {cause}",
// a tool the host ended in the words that say why.
std::string tool_error_text(const ToolFailure& failure, std::string_view tool);

// The tool's output once it has ended by itself, whatever its exit code.
std::expected<platform::ProcessOutput, ToolFailure>
run_tool(const Context& context, const std::string& tool, const std::vector<std::string>& args);

// "Could not run {tool}: it did not finish within 30 seconds and was ended", or, when the
// application quits, "Could not run {tool}: it was ended because the application is quitting".
std::string cut_short_text(std::string_view tool, platform::CutShort why,
                           std::chrono::milliseconds limit);

} // namespace core
