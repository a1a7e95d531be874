#pragma once

#include "platform/processes.h"
#include "text/utf8.h"

#include <cstdint>
#include <deque>
#include <expected>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace testing_support {

struct ToolRun {
    std::string tool;
    std::vector<std::string> args;
    bool operator==(const ToolRun&) const = default;
};

using ToolResult = std::expected<platform::ProcessOutput, std::string>;

// Child processes that never start: each run is recorded with how it was to be waited for, and
// answered with the next scripted result. A run beyond the script fails the test. The process
// table holds the creation time of each id that a process has; no process has the ids missing
// from it, and a process whose time cannot be read has each id of unreadable_times.
struct FakeProcesses {
    struct State {
        std::vector<ToolRun> runs;
        std::vector<platform::ToolWait> waits;
        std::deque<ToolResult> results;
        std::map<std::uint32_t, std::uint64_t> creation_times;
        std::set<std::uint32_t> unreadable_times;
        // How the tools' output bytes become text; UTF-8, as the stand-ins write it, unless a
        // test plays a system whose tools write another code page.
        std::function<std::string(std::string_view)> decode = text::utf8_lossy;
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

// A tool the host ended: past its time limit, or because the application quits.
ToolResult cut_short(platform::CutShort why);

// A few bytes of the DOS Latin code page 850, as localised Windows tools write them: 0x81 ü,
// 0x82 é, 0x84 ä, 0x94 ö, 0xFF no-break space; other ASCII bytes stand for themselves and the
// rest become U+FFFD. Tests that play such a system set it as the fake's decoding.
std::string decode_code_page_850_sample(std::string_view bytes);

} // namespace testing_support
