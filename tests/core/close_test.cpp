#include "core/close.h"
#include "core/launch.h"

#include "support/fake_processes.h"
#include "support/temp_dir.h"
#include "support/test_context.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace {

namespace fs = std::filesystem;
using core::Json;
using testing_support::exited;
using testing_support::fixed_stamp;
using testing_support::ToolResult;
using testing_support::ToolRun;

const ToolRun graceful = {"taskkill", {"/PID", "4120", "/T"}};
const ToolRun forced = {"taskkill", {"/F", "/PID", "4120", "/T"}};
const ToolRun check = {"tasklist", {"/FI", "PID eq 4120", "/NH"}};

ToolResult listed() {
    return exited(0, "\r\nworker.exe                    4120 Console   1   10,240 K\r\n");
}
ToolResult not_listed() {
    return exited(0, "INFO: No tasks are running which match the specified criteria.\r\n");
}
ToolResult cannot_start() {
    return std::unexpected(std::string("program not found"));
}

class CloseProgram : public ::testing::Test {
  protected:
    testing_support::TempDir roaming;
    core::Context context = testing_support::make_test_context(roaming.path);
    testing_support::FakeProcesses processes;
    std::vector<std::chrono::milliseconds> sleeps;
    fs::path log_path = roaming.path / "com.tovrin.zenthraloader" / "launch-log.txt";

    void SetUp() override {
        context.ops.processes = processes.ops();
        context.ops.system.sleep = [this](std::chrono::milliseconds pause) {
            sleeps.push_back(pause);
        };
    }

    core::CommandResult call(Json arguments) {
        std::optional<core::CommandResult> answer;
        EXPECT_TRUE(core::invoke_handler(
            context, {"close_program", std::move(arguments)},
            [&](core::CommandResult result) { answer = std::move(result); },
            [](std::function<void()> task) { task(); }));
        return answer.value_or(std::unexpected(std::string("no answer")));
    }

    std::string log() const {
        std::ifstream in(log_path, std::ios::binary);
        std::stringstream content;
        content << in.rdbuf();
        return content.str();
    }
};

TEST_F(CloseProgram, EachPathRunsTheToolsInOrderAnswersAndLogs) {
    const std::string gracefully = "closed \"Rig\" (pid 4120) OK \u2014 closed gracefully";
    const std::string by_force =
        "closed \"Rig\" (pid 4120) OK \u2014 force-closed after no response";
    struct Case {
        std::string name;
        std::vector<ToolResult> results;
        std::vector<ToolRun> runs;
        core::CommandResult answer;
        std::string entry; // empty: no entry
    } cases[] = {
        {"ends on the polite request",
         {exited(0), not_listed()},
         {graceful, check},
         nullptr,
         gracefully},
        {"no such process",
         {exited(128, "", "ERROR: not found"), not_listed()},
         {graceful, check},
         nullptr,
         gracefully},
        {"polite taskkill cannot start",
         {cannot_start(), not_listed()},
         {graceful, check},
         nullptr,
         gracefully},
        {"tasklist cannot start",
         {exited(0), cannot_start()},
         {graceful, check},
         nullptr,
         gracefully},
        {"ignores the polite request",
         {exited(0), listed(), exited(0)},
         {graceful, check, forced},
         nullptr,
         by_force},
        {"forced taskkill fails but the process is gone",
         {exited(0), listed(), exited(1, "", "ERROR: gone"), not_listed()},
         {graceful, check, forced, check},
         nullptr,
         by_force},
        {"forced taskkill fails and tasklist cannot start",
         {exited(0), listed(), exited(1, "", "ERROR: x"), cannot_start()},
         {graceful, check, forced, check},
         nullptr,
         by_force},
        {"forced taskkill is denied",
         {exited(1), listed(),
          exited(1, "",
                 "ERROR: The process could not be terminated.\r\n"
                 "Reason: Access is denied.\r\n"),
          listed()},
         {graceful, check, forced, check},
         std::unexpected(std::string(
             "ERROR: The process could not be terminated.\r\nReason: Access is denied.")),
         "FAILED to close \"Rig\" (pid 4120): ERROR: The process could not be terminated.\r\n"
         "Reason: Access is denied."},
        {"forced taskkill fails without a word",
         {exited(0), listed(), exited(1, "", " \r\n"), listed()},
         {graceful, check, forced, check},
         std::unexpected(std::string()),
         "FAILED to close \"Rig\" (pid 4120): "},
        {"forced taskkill cannot start",
         {exited(0), listed(), cannot_start()},
         {graceful, check, forced},
         std::unexpected(std::string("Could not run taskkill: program not found")),
         ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(log_path);
        processes.state->runs.clear();
        sleeps.clear();
        for (const auto& result : c.results) {
            processes.script(result);
        }
        EXPECT_EQ(call({{"label", "Rig"}, {"pid", 4120}}), c.answer);
        EXPECT_EQ(processes.runs(), c.runs);
        EXPECT_EQ(sleeps, std::vector<std::chrono::milliseconds>{std::chrono::seconds(3)});
        EXPECT_EQ(log(), c.entry.empty() ? "" : std::string(fixed_stamp) + c.entry + "\n");
    }
}

// Ids are reused: hours after a launch, the kept id may name an unrelated program.
TEST_F(CloseProgram, AnIdThatNowNamesAnotherProcessCountsAsEnded) {
    const std::string gracefully = "closed \"Rig\" (pid 4120) OK \u2014 closed gracefully";
    struct Case {
        std::string name;
        std::optional<std::uint64_t> created_now; // the table's entry for 4120 at close time
        std::vector<ToolResult> results;
        std::vector<ToolRun> runs;
    } cases[] = {
        {"another process has the id", 200, {}, {}},
        {"the launched process still runs", 100, {exited(0), not_listed()}, {graceful, check}},
        {"nothing has the id", std::nullopt, {exited(128), not_listed()}, {graceful, check}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(log_path);
        processes.state->runs.clear();
        processes.state->creation_times.clear();
        sleeps.clear();
        processes.set_creation_time(4120, 100);
        processes.script(exited(0, "4120\r\n"));
        ASSERT_EQ(
            core::launch_program(
                context,
                {.label = "Rig", .path = "rig.exe", .args = "", .cwd = {}, .run_as_admin = false})
                .value(),
            4120u);
        processes.state->runs.clear();
        fs::remove(log_path);

        processes.state->creation_times.erase(4120);
        if (c.created_now) {
            processes.set_creation_time(4120, *c.created_now);
        }
        for (const auto& result : c.results) {
            processes.script(result);
        }
        EXPECT_EQ(call({{"label", "Rig"}, {"pid", 4120}}).value(), Json(nullptr));
        EXPECT_EQ(processes.runs(), c.runs);
        EXPECT_EQ(sleeps, std::vector<std::chrono::milliseconds>{std::chrono::seconds(3)});
        EXPECT_EQ(log(), std::string(fixed_stamp) + gracefully + "\n");
    }
    // The process check alone says the same, without asking tasklist.
    processes.state->runs.clear();
    processes.set_creation_time(4120, 300);
    EXPECT_FALSE(core::is_process_running(context, 4120));
    EXPECT_TRUE(processes.runs().empty());
}

TEST_F(CloseProgram, AnEmptyLabelAndTheLargestIdAreWrittenAsGiven) {
    processes.script(exited(0));
    processes.script(not_listed());
    EXPECT_EQ(call({{"label", ""}, {"pid", 4294967295u}}).value(), Json(nullptr));
    std::vector<ToolRun> runs = {{"taskkill", {"/PID", "4294967295", "/T"}},
                                 {"tasklist", {"/FI", "PID eq 4294967295", "/NH"}}};
    EXPECT_EQ(processes.runs(), runs);
    EXPECT_EQ(log(), std::string(fixed_stamp) +
                         "closed \"\" (pid 4294967295) OK \u2014 closed gracefully\n");
}

TEST_F(CloseProgram, ArgumentErrorsRunNothingAndLogNothing) {
    EXPECT_EQ(call(Json::object()).error(),
              "invalid args `label` for command `close_program`: command close_program missing "
              "required key label");
    EXPECT_EQ(call({{"label", "Rig"}, {"pid", -1}}).error(),
              "invalid args `pid` for command `close_program`: invalid value: integer `-1`, "
              "expected u32");
    EXPECT_EQ(call({{"label", "Rig"}, {"pid", 12.0}}).error(),
              "invalid args `pid` for command `close_program`: invalid type: floating point "
              "`12.0`, expected u32");
    EXPECT_TRUE(processes.runs().empty());
    EXPECT_TRUE(sleeps.empty());
    EXPECT_FALSE(fs::exists(log_path));
}

TEST_F(CloseProgram, AnUnwritableLogChangesNothingInTheAnswer) {
    fs::create_directories(log_path / "blocked");
    processes.script(exited(0));
    processes.script(not_listed());
    EXPECT_EQ(call({{"label", "Rig"}, {"pid", 4120}}).value(), Json(nullptr));
}

TEST_F(CloseProgram, ToolOutputIsReadAsTheSystemsToolsWriteIt) {
    processes.state->decode = testing_support::decode_code_page_850_sample;
    // A localised tasklist may separate its columns with the code page's no-break space.
    ToolResult listed_localised = exited(0, "worker.exe\xFF"
                                            "4120\xFFKonsole\r\n");
    processes.script(exited(1));
    processes.script(listed_localised);
    processes.script(exited(1, "", "FEHLER: Zugriff verweigert \x84\r\n"));
    processes.script(listed_localised);

    EXPECT_EQ(call({{"label", "Rig"}, {"pid", 4120}}).error(), "FEHLER: Zugriff verweigert \u00E4");
    EXPECT_EQ(processes.runs(), (std::vector<ToolRun>{graceful, check, forced, check}));
    EXPECT_EQ(log(), std::string(fixed_stamp) +
                         "FAILED to close \"Rig\" (pid 4120): FEHLER: Zugriff verweigert \u00E4\n");
}

TEST_F(CloseProgram, ProcessCheckWantsTheIdAsAWholeField) {
    struct Case {
        std::uint32_t pid;
        ToolResult result;
        bool running;
    } cases[] = {
        {12, exited(0, "\r\nworker.exe   12 Console   1   10,240 K\r\n"), true},
        {12, exited(0, "12"), true},
        {12, exited(0, "a\t12\tb"), true},
        {12, exited(0, "x\r\n12\r\n"), true},
        {12,
         exited(0, "a\xC2\xA0"
                   "12\xE3\x80\x80"
                   "b"),
         true},                                                    // Unicode white space
        {12, exited(1, "worker.exe 12 Console", "ignored"), true}, // exit code is not looked at
        {12, exited(0, "worker.exe   123 Console   1   10,240 K"), false},
        {12, exited(0, "worker.exe   4120 Console   1   1,120 K"), false},
        {12, exited(0, "12.exe"), false},
        {12, exited(0, "INFO: No tasks are running which match the specified criteria."), false},
        {12, exited(0, ""), false},
        {12, cannot_start(), false},
        {0, exited(0, "System Idle Process  0 Services  0  8 K"), true},
    };
    for (const auto& c : cases) {
        processes.script(c.result);
        EXPECT_EQ(core::is_process_running(context, c.pid), c.running)
            << (c.result ? c.result->out : c.result.error());
    }
}

} // namespace
