#pragma once

#include "platform/processes.h"

#include <cstdint>
#include <deque>
#include <expected>
#include <map>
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
// result. A run beyond the script fails the test. The process table holds the creation time of
// each id that a process has; ids missing from it have none.
struct FakeProcesses {
    struct State {
        std::vector<ToolRun> runs;
        std::deque<ToolResult> results;
        std::map<std::uint32_t, std::uint64_t> creation_times;
    };
    std::shared_ptr<State> state = std::make_shared<State>();

    platform::ProcessOps ops() const;
    void script(ToolResult result) const { state->results.push_back(std::move(result)); }
    const std::vector<ToolRun>& runs() const { return state->runs; }
    void set_creation_time(std::uint32_t pid, std::uint64_t time) const {
        state->creation_times[pid] = time;
    }
};

ToolResult exited(int exit_code, std::string out = "", std::string err = "");

} // namespace testing_support
