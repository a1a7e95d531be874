#include "support/fake_processes.h"

#include <gtest/gtest.h>

namespace testing_support {

platform::ProcessOps FakeProcesses::ops() const {
    return platform::ProcessOps{
        .run_hidden = [state = state](const std::string& tool,
                                      const std::vector<std::string>& args) -> ToolResult {
            state->runs.push_back({tool, args});
            if (state->results.empty()) {
                ADD_FAILURE() << "unscripted run of " << tool;
                return std::unexpected(std::string("unscripted run"));
            }
            ToolResult result = std::move(state->results.front());
            state->results.pop_front();
            return result;
        },
        .creation_time = [state = state](std::uint32_t pid) -> std::optional<std::uint64_t> {
            auto found = state->creation_times.find(pid);
            if (found == state->creation_times.end()) {
                return std::nullopt;
            }
            return found->second;
        },
    };
}

ToolResult exited(int exit_code, std::string out, std::string err) {
    return platform::ProcessOutput{
        .exit_code = exit_code, .out = std::move(out), .err = std::move(err)};
}

} // namespace testing_support
