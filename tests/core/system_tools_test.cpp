/*
 * Tests the wrappers that run external tools under a time limit. cut_short_text words the message
 * for a run that was ended. run_tool passes the context's limit and abandon flag to each wait, and
 * it tells a start failure apart from a run that was cut short. The run_tool test queues three
 * results on scripted process ops, then checks every recorded wait.
 */
#include "core/system_tools.h"

#include "support/fake_processes.h"
#include "support/temp_dir.h"
#include "support/test_context.h"

#include <gtest/gtest.h>

#include <atomic>

namespace {

using namespace std::chrono_literals;
using platform::CutShort;
using testing_support::cut_short;
using testing_support::exited;

// 30 s and 1 s are written in seconds, with "1 second" in the singular, and 250 ms in
// milliseconds. An abandoned run gives the quitting text, and the limit does not appear in it.
TEST(CutShortText, NamesTheToolAndTheLimitOrTheQuit) {
    struct Case {
        const char* tool;
        CutShort why;
        std::chrono::milliseconds limit;
        std::string text;
    } cases[] = {
        {"tasklist", CutShort::time_limit, 30s,
         "Could not run tasklist: it did not finish within 30 seconds and was ended"},
        {"schtasks", CutShort::time_limit, 1s,
         "Could not run schtasks: it did not finish within 1 second and was ended"},
        {"taskkill", CutShort::time_limit, 250ms,
         "Could not run taskkill: it did not finish within 250 milliseconds and was ended"},
        {"powershell", CutShort::abandoned, 30s,
         "Could not run powershell: it was ended because the application is quitting"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(core::cut_short_text(c.tool, c.why, c.limit), c.text);
    }
}

TEST(RunTool, WaitsWithinTheContextsLimitAndTellsAStartFailureFromATimeOut) {
    testing_support::TempDir roaming;
    core::Context context = testing_support::make_test_context(roaming.path);
    testing_support::FakeProcesses processes;
    context.ops.processes = processes.ops();
    std::atomic<bool> quitting{false};
    // abandon holds the address of this local flag, so the final loop can check that each wait got
    // that very object.
    context.tools = {.time_limit = 400ms, .abandon = &quitting};

    processes.script(exited(3, "out", "err"));
    auto ran = core::run_tool(context, "tasklist", {"/NH"});
    ASSERT_TRUE(ran.has_value());
    EXPECT_EQ(ran->exit_code, 3);
    EXPECT_EQ(ran->out, "out");

    // A start failure keeps the tool's own text and is not marked cut_short.
    processes.script(std::unexpected(std::string("program not found")));
    auto missing = core::run_tool(context, "tasklist", {});
    ASSERT_FALSE(missing.has_value());
    EXPECT_FALSE(missing.error().cut_short);
    EXPECT_EQ(missing.error().text, "program not found");

    // A time-limit end is marked cut_short, and its text uses this context's 400 ms rather than
    // the 30 s default.
    processes.script(cut_short(CutShort::time_limit));
    auto hung = core::run_tool(context, "tasklist", {});
    ASSERT_FALSE(hung.has_value());
    EXPECT_TRUE(hung.error().cut_short);
    EXPECT_EQ(hung.error().text,
              "Could not run tasklist: it did not finish within 400 milliseconds and was ended");

    ASSERT_EQ(processes.state->waits.size(), 3u);
    for (const auto& wait : processes.state->waits) {
        EXPECT_EQ(wait.time_limit, 400ms);
        EXPECT_EQ(wait.abandon, &quitting);
    }
}

TEST(ToolTimeLimit, IsThirtySecondsUnlessATestShortensIt) {
    EXPECT_EQ(core::tool_time_limit, 30s);
    // A default-built Context carries the same 30 second limit as the constant.
    EXPECT_EQ(core::Context{}.tools.time_limit, 30s);
}

} // namespace
