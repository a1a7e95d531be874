/*
 * Runs the system tools through the host's hidden-process call, using the context's time limit and
 * quit flag, and turns what goes wrong into the command's error text. run_tool separates a tool
 * that could not be started from one the host ended. Only an ended tool gets its full text from
 * cut_short_text at once. tool_error_text later adds the "Could not run" prefix to start failures
 * alone, so no text is prefixed twice.
 */
#include "core/system_tools.h"

namespace core {
namespace {

std::string duration_text(std::chrono::milliseconds limit) {
    auto count = limit.count();
    // Whole seconds are written in seconds: 30000 ms gives "30 seconds" and 1000 gives "1 second",
    // while 1500 stays "1500 milliseconds".
    if (count % 1000 == 0) {
        count /= 1000;
        return std::to_string(count) + (count == 1 ? " second" : " seconds");
    }
    return std::to_string(count) + (count == 1 ? " millisecond" : " milliseconds");
}

} // namespace

std::string cut_short_text(std::string_view tool, platform::CutShort why,
                           std::chrono::milliseconds limit) {
    std::string text = "Could not run " + std::string(tool) + ": ";
    // Every reason other than abandoned is worded as the time limit; run_tool never passes
    // CutShort::no here.
    if (why == platform::CutShort::abandoned) {
        return text + "it was ended because the application is quitting";
    }
    return text + "it did not finish within " + duration_text(limit) + " and was ended";
}

std::string tool_error_text(const ToolFailure& failure, std::string_view tool) {
    return failure.cut_short ? failure.text
                             : "Could not run " + std::string(tool) + ": " + failure.text;
}

std::expected<platform::ProcessOutput, ToolFailure>
run_tool(const Context& context, const std::string& tool, const std::vector<std::string>& args) {
    auto ran = context.ops.processes.run_hidden(
        tool, args, {.time_limit = context.tools.time_limit, .abandon = context.tools.abandon});
    if (!ran) {
        return std::unexpected(ToolFailure{.cut_short = false, .text = ran.error()});
    }
    // A tool that ended by itself is returned whatever its exit code; only the host ending it
    // counts as a failure.
    if (ran->cut_short != platform::CutShort::no) {
        return std::unexpected(
            ToolFailure{.cut_short = true,
                        .text = cut_short_text(tool, ran->cut_short, context.tools.time_limit)});
    }
    return std::move(*ran);
}

} // namespace core
