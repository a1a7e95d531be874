#pragma once

#include "platform/processes.h"

#include <deque>
#include <expected>
#include <memory>
#include <string>
#include <vector>

namespace testing_support {

struct ToolRun {
    std::string tool;
    std::vector<std::string> args;
    bool operator==(const ToolRun&) const = default;
};

using ToolResult = std::expected<platform::ProcessOutput, std::string>;

// Child processes that never start: each run is recorded, and answered with the next scripted
// result. A run beyond the script fails the test.
struct FakeProcesses {
    struct State {
        std::vector<ToolRun> runs;
        std::deque<ToolResult> results;
    };
    std::shared_ptr<State> state = std::make_shared<State>();

    platform::ProcessOps ops() const;
    void script(ToolResult result) const { state->results.push_back(std::move(result)); }
    const std::vector<ToolRun>& runs() const { return state->runs; }
};

ToolResult exited(int exit_code, std::string out = "", std::string err = "");

} // namespace testing_support
