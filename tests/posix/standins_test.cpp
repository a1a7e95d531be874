// The stand-ins for powershell, taskkill and tasklist, run for real through the host's own
// child-process operation, against real launched programs.

#include "core/close.h"
#include "core/launch.h"
#include "core/launched_processes.h"
#include "platform/processes.h"
#include "standins/process_table.h"
#include "standins/test_delay.h"

#include "posix/process_alive.h"
#include "posix/scoped_env.h"
#include "support/eventually.h"
#include "support/temp_dir.h"
#include "support/test_context.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Waits for the tool however long it runs, as a launch does.
std::expected<platform::ProcessOutput, std::string> run(const std::string& tool,
                                                        const std::vector<std::string>& args) {
    return platform::native_process_ops().run_hidden(tool, args, {});
}

// A program that writes its working folder and arguments to the file named by
// $CORVEL_WORKER_RECORD, then waits in a loop with a child of its own; the stubborn one ignores
// the polite request to end (its children inherit that).
fs::path write_worker(const fs::path& path, bool stubborn = false) {
    // The record is written to a .part file and then renamed, so a reader polling for the record
    // never sees it half written. printf with '%s\0' ends each argument with a NUL byte, which
    // keeps arguments holding blanks or quotes apart. pwd -P gives the folder with links resolved.
    std::ofstream(path) << "#!/bin/sh\n"
                        << (stubborn ? "trap '' TERM\n" : "")
                        << "{ pwd -P; printf '%s\\0' \"$@\"; } > \"$CORVEL_WORKER_RECORD.part\"\n"
                           "mv \"$CORVEL_WORKER_RECORD.part\" \"$CORVEL_WORKER_RECORD\"\n"
                           "while :; do sleep 1; done\n";
    fs::permissions(path, fs::perms::owner_all);
    return path;
}

using testing_support::alive;
using testing_support::eventually;

std::string read_file(const fs::path& path) {
    // Binary mode keeps the NUL bytes of the record as written; a missing file gives an empty
    // string.
    std::ifstream in(path, std::ios::binary);
    std::stringstream content;
    content << in.rdbuf();
    return content.str();
}

// What a worker wrote: its working folder and its arguments in order.
struct Record {
    std::string cwd;
    std::vector<std::string> args;
};

// The folder is everything up to the first newline; after it, each NUL ends one argument. For
// example, "/w\na\0b c\0" gives cwd "/w" and args {"a", "b c"}. Bytes after the last NUL are
// dropped.
Record parse_record(const std::string& bytes) {
    Record record;
    std::size_t line_end = bytes.find('\n');
    record.cwd = bytes.substr(0, line_end);
    std::size_t start = line_end + 1;
    for (std::size_t end; (end = bytes.find('\0', start)) != std::string::npos; start = end + 1) {
        record.args.push_back(bytes.substr(start, end - start));
    }
    return record;
}

// Ends whatever a test launched, its children included, however the test went.
struct LaunchedTree {
    pid_t pid = 0;
    ~LaunchedTree() {
        // Ids of 1 or less are never signalled: kill with 0 or a negative id targets whole process
        // groups or every process, and 1 is init.
        if (pid > 1) {
            // The descendants are listed while the launched process still holds them; SIGKILL
            // cannot be ignored, so stubborn workers end too.
            for (const auto& child : standins::descendants_of(pid, standins::running_processes())) {
                ::kill(child.pid, SIGKILL);
            }
            ::kill(pid, SIGKILL);
        }
    }
};

class Standins : public ::testing::Test {
  protected:
    testing_support::TempDir folder;
    fs::path record = folder.path / "record";
    // Every program launched in a test inherits this variable, which tells the worker script where
    // to write its record.
    testing_support::ScopedEnv record_env{"CORVEL_WORKER_RECORD", record.string()};
    // Declared last, so it is destroyed first: the launched tree is killed before the variable is
    // restored and the temporary folder removed.
    LaunchedTree launched;

    // Launches through the powershell stand-in exactly as the host does.
    platform::ProcessOutput launch(const fs::path& program, const std::string& args,
                                   std::optional<std::string> cwd = std::nullopt) {
        std::string script = core::build_launch_script(
            program.string(), core::split_launch_arguments(args), cwd, false);
        auto result = run("powershell", {"-NoProfile", "-NonInteractive", "-Command", script});
        EXPECT_TRUE(result.has_value()) << result.error();
        if (result && result->exit_code == 0) {
            launched.pid =
                core::parse_process_id(result->out.substr(0, result->out.find('\n'))).value_or(0);
        }
        return result.value_or(platform::ProcessOutput{.exit_code = -1, .out = "", .err = ""});
    }

    Record wait_for_record() {
        // The worker writes its record after the launch has already returned, so the test polls
        // for it; the rename in the script means the file is complete once it exists.
        EXPECT_TRUE(eventually([&] { return fs::exists(record); }));
        return parse_record(read_file(record));
    }
};

TEST_F(Standins, PowershellStartsTheProgramDetachedWithItsArgumentsAndFolder) {
    // The blank in the folder name checks that the working directory survives quoting.
    fs::path work = folder.path / "work dir";
    fs::create_directories(work);
    fs::path worker = write_worker(folder.path / "worker.exe");

    // Mixes flags, a double-quoted argument holding a blank, a word with an apostrophe and a word
    // of escaped bytes. All five must arrive as separate arguments, with quotes removed only where
    // they grouped words.
    auto output =
        launch(worker, "--port 7 \"my log.txt\" it's \xE2\x80\x99q\xE2\x80\x99", work.string());
    ASSERT_EQ(output.exit_code, 0) << output.err;
    ASSERT_GT(launched.pid, 1);
    EXPECT_EQ(output.out, std::to_string(launched.pid) + "\n");

    Record seen = wait_for_record();
    EXPECT_EQ(seen.cwd, work.string());
    EXPECT_EQ(seen.args, (std::vector<std::string>{"--port", "7", "my log.txt", "it's",
                                                   "\xE2\x80\x99q\xE2\x80\x99"}));
    EXPECT_TRUE(alive(launched.pid));
    // In a session of its own, and no longer the child of anything the host ran.
    EXPECT_EQ(::getsid(launched.pid), launched.pid);
    EXPECT_NE(standins::read_process(launched.pid)->parent, ::getpid());
}

TEST_F(Standins, PowershellFindsAPathWithBlanksAndQuotesOfEveryKind) {
    // The folder name holds blanks, an apostrophe and escaped quote characters, any of which could
    // cut the path short if quoted wrongly.
    fs::path odd = folder.path / "it's a \u2019test\u2019 \u2018dir\u201B";
    fs::create_directories(odd);
    // A decoy where a quote left undoubled would cut the path short.
    write_worker(folder.path / "it", false);
    fs::path worker = write_worker(odd / "worker.exe");

    auto output = launch(worker, "a", odd.string());
    ASSERT_EQ(output.exit_code, 0) << output.err;
    Record seen = wait_for_record();
    EXPECT_EQ(seen.cwd, odd.string());
    EXPECT_EQ(seen.args, std::vector<std::string>{"a"});
    EXPECT_EQ(standins::read_process(launched.pid)->name, "worker.exe");
}

TEST_F(Standins, PowershellGivesTheProgramTheTokensAsWindowsWould) {
    fs::path rig = folder.path / "Rig [2] *";
    fs::create_directories(rig);
    fs::path worker = write_worker(rig / "worker?.exe");

    // Backslashes are kept as they are, even before a closing quote: "C:\My Files\" ends at that
    // quote and keeps its trailing backslash, "x \\" keeps both backslashes, and an unquoted word
    // ending in a backslash stays whole.
    auto output = launch(worker, "\"C:\\My Files\\\" \"x \\\\\" plain\\ \"\xC3\xA9 \xE6\x97\xA5\"",
                         rig.string());
    ASSERT_EQ(output.exit_code, 0) << output.err;
    Record seen = wait_for_record();
    EXPECT_EQ(seen.cwd, rig.string());
    EXPECT_EQ(seen.args, (std::vector<std::string>{"C:\\My Files\\", "x \\\\", "plain\\",
                                                   "\xC3\xA9 \xE6\x97\xA5"}));
}

TEST_F(Standins, PowershellFailuresGoToStandardErrorWithExitCodeOne) {
    fs::path worker = write_worker(folder.path / "worker.exe");
    struct Case {
        std::string script;
        std::string error_start;
    } cases[] = {
        {core::build_launch_script((folder.path / "missing.exe").string(), {}, std::nullopt, false),
         "Start-Process : This command cannot be run due to the error: The system cannot find "
         "the file specified."},
        {core::build_launch_script(worker.string(), {}, (folder.path / "no such dir").string(),
                                   false),
         "Start-Process : This command cannot be run because the working directory"},
        {core::build_launch_script("", {}, std::nullopt, false),
         "Start-Process : Cannot validate argument on parameter 'FilePath'."},
        {"Get-Process", "The stand-in powershell does not know this script."},
        {"$p = Start-Process -FilePath 'x' -PassThru -Wait; $p.Id",
         "The stand-in powershell cannot run this launch script:"},
        {"'unterminated", "The stand-in powershell cannot read this script:"},
        // A path pattern the host did not escape.
        {"$p = Start-Process -FilePath '" + worker.string() + "' -PassThru -WorkingDirectory '" +
             folder.path.string() + "/[ab]'; $p.Id",
         "The stand-in powershell cannot run this launch script: -WorkingDirectory holds the "
         "wildcard pattern"},
    };
    for (const auto& c : cases) {
        auto result = run("powershell", {"-NoProfile", "-NonInteractive", "-Command", c.script});
        ASSERT_TRUE(result.has_value());
        EXPECT_EQ(result->exit_code, 1) << c.script;
        EXPECT_EQ(result->out, "") << c.script;
        EXPECT_TRUE(result->err.starts_with(c.error_start)) << result->err;
    }
    // No case may have started the worker, so no record was written.
    EXPECT_FALSE(fs::exists(record));
    // -Command with no script after it fails as well.
    EXPECT_EQ(run("powershell", {"-Command"})->exit_code, 1);
}

TEST_F(Standins, TasklistListsALiveProcessWithItsIdInTheSecondColumn) {
    auto output = launch(write_worker(folder.path / "worker.exe"), "");
    ASSERT_EQ(output.exit_code, 0) << output.err;
    std::string id = std::to_string(launched.pid);

    // /FI filters on the id and /NH leaves out the header, so the output is one row: image name,
    // id, session name, and a memory column ending in K.
    auto listed = run("tasklist", {"/FI", "PID eq " + id, "/NH"});
    ASSERT_TRUE(listed.has_value());
    EXPECT_EQ(listed->exit_code, 0);
    std::istringstream row(listed->out);
    std::string image, pid, session;
    row >> image >> pid >> session;
    EXPECT_EQ(image, "worker.exe");
    EXPECT_EQ(pid, id);
    EXPECT_EQ(session, "Console");
    EXPECT_TRUE(listed->out.ends_with(" K\n")) << listed->out;

    // Without /NH, the same query starts with the column header.
    auto with_header = run("tasklist", {"/FI", "PID eq " + id});
    EXPECT_NE(with_header->out.find("Image Name"), std::string::npos);
}

TEST_F(Standins, TasklistDoesNotListEndedOrUnknownProcesses) {
    // A child that exits at once and is not waited for stays in the process table in state 'Z'
    // until waitpid below reaps it.
    pid_t zombie = ::fork();
    if (zombie == 0) {
        ::_exit(0);
    }
    ASSERT_TRUE(eventually([&] { return standins::read_process(zombie)->state == 'Z'; }));
    const std::string none = "INFO: No tasks are running which match the specified criteria.\n";
    // A zombie, id 0, an id one past the largest signed 32-bit value, and a non-numeric id with
    // the keywords in other case all give the no-match message and exit code 0.
    for (std::string filter : {"PID eq " + std::to_string(zombie), std::string("PID eq 0"),
                               std::string("PID eq 2147483648"), std::string("pid EQ abc")}) {
        auto listed = run("tasklist", {"/FI", filter, "/NH"});
        ASSERT_TRUE(listed.has_value());
        EXPECT_EQ(listed->out, none) << filter;
        EXPECT_EQ(listed->exit_code, 0);
    }
    // taskkill treats the zombie as not found and answers with exit code 128, like the unknown ids
    // in TaskkillErrors.
    auto killed = run("taskkill", {"/F", "/PID", std::to_string(zombie), "/T"});
    EXPECT_EQ(killed->exit_code, 128);
    ::waitpid(zombie, nullptr, 0);

    // Only PID filters are understood; an image-name filter is refused with exit code 1.
    auto unknown_filter = run("tasklist", {"/FI", "IMAGENAME eq worker.exe", "/NH"});
    EXPECT_EQ(unknown_filter->exit_code, 1);
    EXPECT_EQ(unknown_filter->err, "ERROR: The search filter cannot be recognized.\n");
}

TEST_F(Standins, TaskkillEndsTheWholeTree) {
    auto output = launch(write_worker(folder.path / "worker.exe"), "");
    ASSERT_EQ(output.exit_code, 0) << output.err;
    wait_for_record();
    std::vector<standins::ProcessEntry> children;
    // The worker's sleep child appears some time after the record, so the descendants are polled
    // until at least one is found; they are kept to check afterwards.
    ASSERT_TRUE(eventually([&] {
        children = standins::descendants_of(launched.pid, standins::running_processes());
        return !children.empty();
    }));

    // Without /F, taskkill sends the termination signal, and /T extends it to the whole tree.
    auto killed = run("taskkill", {"/PID", std::to_string(launched.pid), "/T"});
    ASSERT_TRUE(killed.has_value());
    EXPECT_EQ(killed->exit_code, 0) << killed->err;
    EXPECT_NE(killed->out.find("SUCCESS: Sent termination signal to the process with PID " +
                               std::to_string(launched.pid)),
              std::string::npos)
        << killed->out;
    // The signal is acted on after taskkill has returned, so the test polls for each end.
    EXPECT_TRUE(eventually([&] { return !alive(launched.pid); }));
    for (const auto& child : children) {
        EXPECT_TRUE(eventually([&] { return !alive(child.pid); })) << child.name;
    }
}

TEST_F(Standins, TaskkillErrors) {
    // Ids no process has, whether in range, beyond 32 bits or negative, give exit code 128 and a
    // not-found message naming the id as written. Ids 0 and 1 are refused as critical system
    // processes with exit code 1, even with /F. Missing or unknown options are usage errors with
    // exit code 1.
    struct Case {
        std::vector<std::string> args;
        int exit_code;
        std::string err;
    } cases[] = {
        {{"/PID", "2147483000", "/T"}, 128, "ERROR: The process \"2147483000\" not found.\n"},
        {{"/F", "/PID", "99999999999", "/T"},
         128,
         "ERROR: The process \"99999999999\" not found.\n"},
        {{"/PID", "-1", "/T"}, 128, "ERROR: The process \"-1\" not found.\n"},
        {{"/PID", "0"},
         1,
         "ERROR: The process with PID 0 could not be terminated.\nReason: This is critical "
         "system process. Taskkill cannot end this process.\n"},
        {{"/PID", "1", "/F"},
         1,
         "ERROR: The process with PID 1 could not be terminated.\nReason: This is critical "
         "system process. Taskkill cannot end this process.\n"},
        {{"/T"},
         1,
         "ERROR: Invalid syntax. Neither /FI nor /PID nor /IM were specified.\nType "
         "\"TASKKILL /?\" for usage.\n"},
        {{"/PID"},
         1,
         "ERROR: Invalid syntax. Value expected for '/PID'.\nType \"TASKKILL /?\" for usage.\n"},
        {{"/X"}, 1, "ERROR: Invalid argument/option - '/X'.\nType \"TASKKILL /?\" for usage.\n"},
    };
    for (const auto& c : cases) {
        auto result = run("taskkill", c.args);
        ASSERT_TRUE(result.has_value());
        // The first argument labels a failing case in the output.
        EXPECT_EQ(result->exit_code, c.exit_code) << c.args[0];
        EXPECT_EQ(result->err, c.err);
    }
}

// The host's close command with the real tools: the polite request, then the pause, then force.
TEST_F(Standins, CloseProgramEndsPoliteAndStubbornPrograms) {
    // A separate roaming folder gives the test context its own launch log, which is read back
    // after each close.
    testing_support::TempDir roaming;
    core::Context context = testing_support::make_test_context(roaming.path);
    fs::path log = roaming.path / "com.tovrin.zenthraloader" / "launch-log.txt";

    for (bool stubborn : {false, true}) {
        SCOPED_TRACE(stubborn ? "stubborn" : "polite");
        // The previous round's record is removed, so wait_for_record waits for the new program's
        // record.
        fs::remove(record);
        auto output = launch(write_worker(folder.path / "worker.exe", stubborn), "");
        ASSERT_EQ(output.exit_code, 0) << output.err;
        wait_for_record();
        auto pid = static_cast<std::uint32_t>(launched.pid);
        // The host's own check must see the program running before the close begins.
        ASSERT_TRUE(core::is_process_running(context, pid).value());
        // The pause after the polite request lasts until the polite program has gone, however
        // long that takes on a busy machine; the stubborn one ignores the request, and no pause
        // would change that.
        context.ops.system.sleep = [&](std::chrono::milliseconds) {
            if (!stubborn) {
                EXPECT_TRUE(eventually([&] { return !alive(launched.pid); }));
            }
        };

        auto closed = core::close_program(context, {.label = "W", .pid = pid});
        EXPECT_TRUE(closed.has_value()) << closed.error();
        // A forced end is carried out by the system after taskkill has answered.
        EXPECT_TRUE(eventually([&] { return !core::is_process_running(context, pid).value(); }));
        // The log line ends with the label, the id and which way the close went: graceful for the
        // polite program, forced for the stubborn one.
        std::string entry = "closed \"W\" (pid " + std::to_string(launched.pid) + ") OK \u2014 " +
                            (stubborn ? "force-closed after no response" : "closed gracefully");
        EXPECT_TRUE(read_file(log).ends_with(entry + "\n")) << read_file(log);
    }
}

// A tasklist that never answers (slowed through the stand-ins' test variable) is ended at the
// time limit: the close fails with the text that names it, and no stand-in is left behind.
TEST_F(Standins, CloseProgramGivesUpOnATasklistThatDoesNotAnswer) {
    testing_support::TempDir roaming;
    core::Context context = testing_support::make_test_context(roaming.path);
    // This 500 ms limit is the one the expected error text names.
    context.tools.time_limit = 500ms;
    // Only the tool that hangs meets the short limit: the others get the usual one, so that a
    // taskkill slowed by a busy machine is not ended in its place.
    context.ops.processes.run_hidden =
        [run_hidden = context.ops.processes.run_hidden](const std::string& tool,
                                                        const std::vector<std::string>& args,
                                                        const platform::ToolWait& wait) {
            // The wait settings are copied, and for every tool but tasklist the host's usual limit
            // is put back before the captured original operation is called.
            platform::ToolWait usual = wait;
            if (tool != "tasklist") {
                usual.time_limit = core::tool_time_limit;
            }
            return run_hidden(tool, args, usual);
        };
    fs::path log = roaming.path / "com.tovrin.zenthraloader" / "launch-log.txt";
    auto output = launch(write_worker(folder.path / "worker.exe", true), "");
    ASSERT_EQ(output.exit_code, 0) << output.err;
    wait_for_record();

    // Set after the launch and before the close; it delays tasklist alone by 600000 ms, far past
    // the 500 ms limit, and is cleared when the test ends.
    testing_support::ScopedEnv hang{"CORVEL_STANDIN_DELAY", "tasklist:600000"};
    auto pid = static_cast<std::uint32_t>(launched.pid);
    auto closed = core::close_program(context, {.label = "W", .pid = pid});
    const std::string error =
        "Could not run tasklist: it did not finish within 500 milliseconds and was ended";
    ASSERT_FALSE(closed.has_value());
    EXPECT_EQ(closed.error(), error);
    // The log holds only the failure line, stamped with the test context's fixed stamp.
    EXPECT_EQ(read_file(log), std::string(testing_support::fixed_stamp) +
                                  "FAILED to close \"W\" (pid " + std::to_string(pid) +
                                  "): " + error + "\n");
    // The close stopped at tasklist, so the worker was never signalled and still runs; the
    // teardown ends it.
    EXPECT_TRUE(alive(launched.pid));
    // Scans every running process for a tasklist whose parent is this test process.
    for (const auto& process : standins::running_processes()) {
        EXPECT_FALSE(process.parent == ::getpid() && process.name == "tasklist") << process.pid;
    }
}

TEST(StandinDelay, IsReadForTheNamedStandInOnly) {
    // The setting is a comma-separated list of name:milliseconds pairs, and only the pair for the
    // asked name counts. A missing pair, a missing or non-numeric value, a negative value or an
    // empty setting all give 0.
    struct Case {
        const char* setting;
        const char* name;
        long long milliseconds;
    } cases[] = {
        {"tasklist:600000", "tasklist", 600000},
        {"tasklist:600000", "taskkill", 0},
        {"powershell:2000,tasklist:5", "tasklist", 5},
        {"powershell:2000,tasklist:5", "powershell", 2000},
        {"tasklist", "tasklist", 0},
        {"tasklist:x", "tasklist", 0},
        {"tasklist:-5", "tasklist", 0},
        {"", "tasklist", 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(standins::delay_for(c.setting, c.name), c.milliseconds)
            << c.setting << " " << c.name;
    }
}

// A descriptor opened without close-on-exec, as the web engine's libraries do.
struct InheritableDescriptor {
    // Opened without O_CLOEXEC, so the descriptor is inherited across exec unless the launch
    // itself closes it.
    int fd = ::open("/dev/null", O_RDONLY);
    ~InheritableDescriptor() { ::close(fd); }
};

// The program lists its own descriptors: seen from outside, a program that has just started may
// still hold a library or locale file of its own open.
TEST_F(Standins, ALaunchedProgramGetsOnlyTheStandardHandles) {
    InheritableDescriptor leak;
    // Above 2, so it is not one of the standard handles the program is allowed to keep.
    ASSERT_GT(leak.fd, 2);
    fs::path report = folder.path / "descriptors";
    // The report path is quoted so it stays a single argument.
    auto output = launch(CORVEL_DESCRIPTOR_REPORT, "\"" + report.string() + "\"");
    ASSERT_EQ(output.exit_code, 0) << output.err;
    ASSERT_TRUE(eventually([&] { return fs::exists(report); }));
    // Only descriptors 0, 1 and 2 may be open in the program, one per line.
    EXPECT_EQ(read_file(report), "0\n1\n2\n");
}

TEST_F(Standins, TheLaunchNotesTheCreationTimeOfTheLaunchedProgram) {
    testing_support::TempDir roaming;
    core::Context context = testing_support::make_test_context(roaming.path);
    // The launch runs through the context's real operations and records the new program's creation
    // time under its id in context.launched.
    auto pid = core::launch_program(
        context,
        {.label = "S", .path = "/bin/sleep", .args = "60", .cwd = {}, .run_as_admin = false});
    ASSERT_TRUE(pid.has_value()) << pid.error();
    // Stored so the teardown kills the sleep however the test ends.
    launched.pid = static_cast<pid_t>(*pid);

    auto created = context.ops.processes.creation_time(*pid);
    ASSERT_TRUE(created.has_value());
    EXPECT_EQ(context.launched->creation_times.at(*pid), *created);
    // Started after this test process, so never earlier than it.
    EXPECT_GE(*created,
              context.ops.processes.creation_time(static_cast<std::uint32_t>(::getpid())).value());
    EXPECT_FALSE(core::launched_process_has_ended(context, *pid));
    EXPECT_TRUE(core::is_process_running(context, *pid).value());

    // The same id with another creation time is another program: not running, and not closed.
    context.launched->creation_times[*pid] = *created + 1;
    EXPECT_TRUE(core::launched_process_has_ended(context, *pid));
    EXPECT_FALSE(core::is_process_running(context, *pid).value());
    // The close succeeds without signalling, because the program it launched is taken to have
    // ended; the sleep stays alive.
    EXPECT_TRUE(core::close_program(context, {.label = "S", .pid = *pid}).has_value());
    EXPECT_TRUE(alive(launched.pid));
}

TEST(PosixProcesses, NoCreationTimeForAnIdNoProcessHas) {
    auto ops = platform::native_process_ops();
    // 4294967295 is the largest 32-bit unsigned id, and 0 is no process's id, so both report
    // no_process and not some other error.
    EXPECT_EQ(ops.creation_time(4294967295u).error(), platform::NoCreationTime::no_process);
    EXPECT_EQ(ops.creation_time(0).error(), platform::NoCreationTime::no_process);
}

} // namespace
