/*
 * Tests the close_program command, and the process check behind it, against faked process tools, a
 * sleep that only records its pause, and a temporary roaming folder. Each case scripts the answers
 * that the taskkill and tasklist runs should get, in the order they run. It then invokes the
 * handler through invoke_handler with an inline runner and compares the reply, the exact tool
 * runs, the pauses and the single log line. An id noted by launch_program is not closed when the
 * process table later shows another creation time for it or no process at all. Further tests cover
 * argument errors, an unwritable log, localised tool output and how the check matches an id.
 */
#include "core/close.h"
#include "core/launch.h"

#include "support/fake_processes.h"
#include "support/temp_dir.h"
#include "support/test_context.h"

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <sstream>

namespace {

namespace fs = std::filesystem;
using core::Json;
using testing_support::exited;
using testing_support::fixed_stamp;
using testing_support::ToolResult;
using testing_support::ToolRun;

// The polite request asks taskkill to end the tree under pid 4120. The forced one adds /F. The
// check filters tasklist to that pid with no header row.
const ToolRun graceful = {"taskkill", {"/PID", "4120", "/T"}};
const ToolRun forced = {"taskkill", {"/F", "/PID", "4120", "/T"}};
const ToolRun check = {"tasklist", {"/FI", "PID eq 4120", "/NH"}};

ToolResult listed() {
    // A row with 4120 as a whole field, which the check reads as still running.
    return exited(0, "\r\nworker.exe                    4120 Console   1   10,240 K\r\n");
}
ToolResult not_listed() {
    // No field equals 4120 here, so the check reads this as ended.
    return exited(0, "INFO: No tasks are running which match the specified criteria.\r\n");
}
ToolResult cannot_start() {
    // A tool that could not be started gives an error text instead of an exit code.
    return std::unexpected(std::string("program not found"));
}

// Each test gets a fresh temporary roaming folder and a test context whose process operations and
// sleep are replaced in SetUp.
class CloseProgram : public ::testing::Test {
  protected:
    testing_support::TempDir roaming;
    core::Context context = testing_support::make_test_context(roaming.path);
    testing_support::FakeProcesses processes;
    std::vector<std::chrono::milliseconds> sleeps;
    // The close writes its one outcome line here. The table test deletes it between cases.
    fs::path log_path = roaming.path / "com.tovrin.zenthraloader" / "launch-log.txt";

    void SetUp() override {
        // This must replace the context's process operations before any command runs, or the real
        // tools would be started.
        context.ops.processes = processes.ops();
        // Recording instead of sleeping keeps each case instant and lets tests count the 3-second
        // pauses exactly.
        context.ops.system.sleep = [this](std::chrono::milliseconds pause) {
            sleeps.push_back(pause);
        };
    }

    // The runner executes the task at once, so the reply is already set when invoke_handler
    // returns. If no reply ever came, the test sees the error "no answer" instead.
    core::CommandResult call(Json arguments) {
        std::optional<core::CommandResult> answer;
        EXPECT_TRUE(core::invoke_handler(
            context, {"close_program", std::move(arguments)},
            [&](core::CommandResult result) { answer = std::move(result); },
            [](std::function<void()> task) { task(); }));
        return answer.value_or(std::unexpected(std::string("no answer")));
    }

    // The file is read in binary so that line endings compare exactly. A missing file copies
    // nothing and reads as an empty string.
    std::string log() const {
        std::ifstream in(log_path, std::ios::binary);
        std::stringstream content;
        content << in.rdbuf();
        return content.str();
    }
};

// Covers every path: polite taskkill, a 3-second pause and a tasklist check. A forced taskkill and
// a second check follow only when the pid is still listed. For example, exited(0), listed(),
// exited(0) gives the runs graceful, check, forced, a null reply and the force-closed line. A
// tasklist that cannot start counts as the process being gone.
TEST_F(CloseProgram, EachPathRunsTheToolsInOrderAnswersAndLogs) {
    using platform::CutShort;
    using testing_support::cut_short;
    const std::string gracefully = "closed \"Rig\" (pid 4120) OK \u2014 closed gracefully";
    const std::string by_force =
        "closed \"Rig\" (pid 4120) OK \u2014 force-closed after no response";
    // A tool that is cut short gives a text naming the tool and what ended it: the 30-second limit
    // or quitting.
    const std::string polite_past_limit =
        "Could not run taskkill: it did not finish within 30 seconds and was ended";
    const std::string check_past_limit =
        "Could not run tasklist: it did not finish within 30 seconds and was ended";
    const std::string forced_at_quit =
        "Could not run taskkill: it was ended because the application is quitting";
    // A failed close logs the same error text after the label and pid.
    auto failed = [](const std::string& error) {
        return "FAILED to close \"Rig\" (pid 4120): " + error;
    };
    // Each case scripts results in run order and expects the runs, the reply (nullptr for
    // success), the log line and the count of pauses. A failed forced kill is an error only if the
    // second check still lists the pid. Its stderr is then trimmed at the end only, so " \r\n"
    // becomes an empty error.
    struct Case {
        std::string name;
        std::vector<ToolResult> results;
        std::vector<ToolRun> runs;
        core::CommandResult answer;
        std::string entry;      // empty: no entry
        std::size_t pauses = 1; // the pause after the polite request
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
        // A tool that never answers is ended by the host at the time limit (or when the
        // application quits); the close then fails with a text that names the tool, and says so
        // in the log.
        {"the polite taskkill past its limit",
         {cut_short(CutShort::time_limit)},
         {graceful},
         std::unexpected(polite_past_limit),
         failed(polite_past_limit),
         0},
        {"the check after the pause past its limit",
         {exited(0), cut_short(CutShort::time_limit)},
         {graceful, check},
         std::unexpected(check_past_limit),
         failed(check_past_limit)},
        {"the forced taskkill, at quit",
         {exited(0), listed(), cut_short(CutShort::abandoned)},
         {graceful, check, forced},
         std::unexpected(forced_at_quit),
         failed(forced_at_quit)},
        {"the check after a failed forced taskkill past its limit",
         {exited(0), listed(), exited(1, "", "ERROR: x"), cut_short(CutShort::time_limit)},
         {graceful, check, forced, check},
         std::unexpected(check_past_limit),
         failed(check_past_limit)},
    };
    // The quit flag's address must reach every tool wait, as the loop checks, so that quitting can
    // end a tool that hangs.
    std::atomic<bool> quitting{false};
    context.tools.abandon = &quitting;
    // The fixture serves the whole table, so the log, the recorded runs, the waits and the pauses
    // are reset for each case.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(log_path);
        processes.state->runs.clear();
        processes.state->waits.clear();
        sleeps.clear();
        for (const auto& result : c.results) {
            processes.script(result);
        }
        EXPECT_EQ(call({{"label", "Rig"}, {"pid", 4120}}), c.answer);
        EXPECT_EQ(processes.runs(), c.runs);
        // Each case expects that many 3-second pauses. There is none when the polite request
        // itself was cut short before the pause.
        EXPECT_EQ(sleeps,
                  std::vector<std::chrono::milliseconds>(c.pauses, std::chrono::seconds(3)));
        // The expected log is exactly one stamped line, or an empty file when the case's entry is
        // empty.
        EXPECT_EQ(log(), c.entry.empty() ? "" : std::string(fixed_stamp) + c.entry + "\n");
        // Every tool is waited for within the limit, and no longer than the application runs.
        EXPECT_EQ(processes.state->waits.size(), c.runs.size());
        for (const auto& wait : processes.state->waits) {
            EXPECT_EQ(wait.time_limit, std::chrono::milliseconds(core::tool_time_limit));
            EXPECT_EQ(wait.abandon, &quitting);
        }
    }
}

// What the process table says of an id at one moment.
struct TableEntry {
    std::optional<std::uint64_t> created; // none: no process has the id
    bool unreadable = false;              // a process has it, its time is not told
};
// A default entry has no creation time and is readable, meaning no process has the id.
const TableEntry no_process = {};
const TableEntry unreadable = {.created = std::nullopt, .unreadable = true};
TableEntry created_at(std::uint64_t time) {
    return {.created = time, .unreadable = false};
}

// Ids are reused: hours after a launch, or at once when the program ended straight away, the
// kept id may name an unrelated program, which no close may reach.
TEST_F(CloseProgram, ALaunchedProcessThatHasEndedIsNeverLookedForAgain) {
    const std::string gracefully = "closed \"Rig\" (pid 4120) OK \u2014 closed gracefully";
    const std::vector<ToolResult> usual = {exited(0), not_listed()};
    struct Case {
        std::string name;
        TableEntry at_launch;
        TableEntry at_close;
        std::vector<ToolResult> results;
        std::vector<ToolRun> runs;
    } cases[] = {
        {"another process has the id", created_at(100), created_at(200), {}, {}},
        {"the launched process still runs",
         created_at(100),
         created_at(100),
         usual,
         {graceful, check}},
        {"nothing has the id", created_at(100), no_process, {}, {}},
        {"it had ended before its launch was noted; another has the id now",
         no_process,
         created_at(200),
         {},
         {}},
        {"it had ended before its launch was noted; nothing has the id",
         no_process,
         no_process,
         {},
         {}},
        {"its time was not told at launch", unreadable, created_at(200), usual, {graceful, check}},
        {"its time is not told now", created_at(100), unreadable, usual, {graceful, check}},
    };
    // Both the time and the unreadable mark for 4120 are cleared first, so one case's entry never
    // leaks into the next.
    auto set_table = [this](const TableEntry& entry) {
        processes.state->creation_times.erase(4120);
        processes.state->unreadable_times.erase(4120);
        if (entry.created) {
            processes.set_creation_time(4120, *entry.created);
        }
        if (entry.unreadable) {
            processes.state->unreadable_times.insert(4120);
        }
    };
    // Each case launches rig.exe, so that launch_program notes pid 4120 with the table's entry at
    // that moment. The table is then changed and the close runs. With a different time, or
    // nothing, the close runs no tool yet still replies with success, pauses once and logs a
    // graceful close. An unreadable time on either side lets the normal close run.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the times noted by earlier launches so each case starts with none.
        context.launched->creation_times.clear();
        set_table(c.at_launch);
        // The scripted launch output holds the pid that launch_program must return.
        processes.script(exited(0, "4120\r\n"));
        ASSERT_EQ(
            core::launch_program(
                context,
                {.label = "Rig", .path = "rig.exe", .args = "", .cwd = {}, .run_as_admin = false})
                .value(),
            4120u);
        // Clears the launch's runs, log and pauses so that only the close's are compared.
        processes.state->runs.clear();
        fs::remove(log_path);
        sleeps.clear();

        set_table(c.at_close);
        for (const auto& result : c.results) {
            processes.script(result);
        }
        EXPECT_EQ(call({{"label", "Rig"}, {"pid", 4120}}).value(), Json(nullptr));
        EXPECT_EQ(processes.runs(), c.runs);
        EXPECT_EQ(sleeps, std::vector<std::chrono::milliseconds>{std::chrono::seconds(3)});
        EXPECT_EQ(log(), std::string(fixed_stamp) + gracefully + "\n");
    }
    // Ended for good: whatever has the id later, the process check alone says so, without asking
    // tasklist.
    auto launch = [this] {
        processes.script(exited(0, "4120"));
        return core::launch_program(
            context,
            {.label = "Rig", .path = "rig.exe", .args = "", .cwd = {}, .run_as_admin = false});
    };
    // The launch is noted while no process has the id. Afterwards another process holds it with
    // time 300, so the check answers false without running tasklist.
    set_table(no_process);
    ASSERT_TRUE(launch().has_value());
    set_table(created_at(300));
    processes.state->runs.clear();
    EXPECT_FALSE(core::is_process_running(context, 4120).value());
    EXPECT_TRUE(processes.runs().empty());
    // Unless a later launch gets the same id: that is this host's program again.
    ASSERT_TRUE(launch().has_value());
    processes.script(listed());
    EXPECT_TRUE(core::is_process_running(context, 4120).value());
}

// The label is quoted even when it is empty. The largest u32 id, 4294967295, appears unchanged in
// both tool argument lists and in the log.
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

// Each bad argument is rejected with an error naming the key and the command before any tool,
// pause or log write happens. The cases are a missing label, a negative pid and a floating-point
// pid.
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
    // This makes the log path itself a directory, so the line cannot be written, yet the reply is
    // still success.
    fs::create_directories(log_path / "blocked");
    processes.script(exited(0));
    processes.script(not_listed());
    EXPECT_EQ(call({{"label", "Rig"}, {"pid", 4120}}).value(), Json(nullptr));
}

TEST_F(CloseProgram, ToolOutputIsReadAsTheSystemsToolsWriteIt) {
    // The fake decodes tool output through this code-page hook. The expected stderr text then
    // shows the decoded letter in both the reply and the log.
    processes.state->decode = testing_support::decode_code_page_850_sample;
    // A localised tasklist may separate its columns with the code page's no-break space.
    ToolResult listed_localised = exited(0, "worker.exe\xFF"
                                            "4120\xFFKonsole\r\n");
    // The polite kill fails and the pid is still listed. The forced kill is denied and the pid is
    // listed again, so the close fails with the decoded stderr.
    processes.script(exited(1));
    processes.script(listed_localised);
    processes.script(exited(1, "", "FEHLER: Zugriff verweigert \x84\r\n"));
    processes.script(listed_localised);

    EXPECT_EQ(call({{"label", "Rig"}, {"pid", 4120}}).error(), "FEHLER: Zugriff verweigert \u00E4");
    EXPECT_EQ(processes.runs(), (std::vector<ToolRun>{graceful, check, forced, check}));
    EXPECT_EQ(log(), std::string(fixed_stamp) +
                         "FAILED to close \"Rig\" (pid 4120): FEHLER: Zugriff verweigert \u00E4\n");
}

// Running means the pid appears as a whole field: it is bounded by ASCII or Unicode white space,
// or by the ends of the output. So 123, 4120 or 12.exe never match 12. The exit code is ignored, a
// tool that cannot start means not running, and pid 0 matches like any other.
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
        // Each case scripts one tasklist answer for one check. On failure the message shows the
        // output or the start error.
        processes.script(c.result);
        EXPECT_EQ(core::is_process_running(context, c.pid).value(), c.running)
            << (c.result ? c.result->out : c.result.error());
    }
}

} // namespace
