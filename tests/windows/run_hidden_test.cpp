/*
 * Tests run_hidden, which starts an external tool out of sight, mostly against the child tool
 * built beside the tests, whose modes report what a child receives. It covers capture of both
 * outputs and the exit code, the empty input and the windowless console of the child's own, and
 * whole arguments. It also covers the error texts for missing and unstartable programs and for NUL
 * bytes, and the order of folders the tool lookup searches. Finally, it checks that a tool and
 * everything it started are ended when the time limit passes or the abandon flag is raised. Some
 * tests change PATH or the current folder for the whole process.
 */
#include "platform/platform.h"

#include "platform/windows/executable_path.h"
#include "platform/windows/tool_lookup.h"
#include "platform/windows/wide_text.h"
#include "support/eventually.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <expected>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;

const std::string child = "corvel_child_tool";

// A fresh set of native operations for each call.
platform::ProcessOps processes() {
    return platform::native_process_ops();
}

// Waits for the tool however long it runs, as a launch does.
std::expected<platform::ProcessOutput, std::string> run(const std::string& tool,
                                                        const std::vector<std::string>& arguments) {
    return processes().run_hidden(tool, arguments, {});
}

// Builds what echo-args mode prints: each argument as its byte count, a colon, its bytes and a
// newline, so "two words" gives "9:two words\n".
std::string echoed(const std::vector<std::string>& arguments) {
    std::string expected;
    for (const auto& argument : arguments) {
        expected += std::to_string(argument.size()) + ":" + argument + "\n";
    }
    return expected;
}

TEST(RunHidden, CapturesBothLargeOutputsInFullAndTheExitCode) {
    // Far beyond a pipe's buffer on each side.
    const std::size_t size = 3 * 1024 * 1024 + 123;
    // flood writes the size to each output in alternating 4096-byte blocks and exits with 7. A
    // reader that drains only one pipe would stall the child.
    auto result = run(child, {"flood", std::to_string(size), "7"});
    ASSERT_TRUE(result.has_value()) << result.error();
    EXPECT_EQ(result->exit_code, 7);
    ASSERT_EQ(result->out.size(), size);
    ASSERT_EQ(result->err.size(), size);
    EXPECT_EQ(result->out.substr(0, 4096), std::string(4096, 'a'));
    // The second block on the error output is all 'B', since block k uses letter k modulo 26.
    EXPECT_EQ(result->err.substr(4096, 4096), std::string(4096, 'B'));
    // The last block starts at 768 × 4096 = 3145728, which is block 768, and 768 mod 26 = 14, so
    // it is 'o'.
    EXPECT_EQ(result->out.back(), 'a' + static_cast<char>((size / 4096) % 26));
}

TEST(RunHidden, ChildrenStartedSideBySideKeepTheirOwnOutputs) {
    std::vector<std::thread> threads;
    // Each thread writes only its own slot, so no locking is needed. The sizes 100000 to 600000
    // and exit codes 0 to 5 all differ, so any mix-up shows.
    std::vector<std::expected<platform::ProcessOutput, std::string>> results(6);
    for (std::size_t i = 0; i < results.size(); ++i) {
        threads.emplace_back([&results, i] {
            results[i] = run(child, {"flood", std::to_string(100000 * (i + 1)), std::to_string(i)});
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    for (std::size_t i = 0; i < results.size(); ++i) {
        ASSERT_TRUE(results[i].has_value()) << results[i].error();
        EXPECT_EQ(results[i]->exit_code, static_cast<int>(i));
        EXPECT_EQ(results[i]->out.size(), 100000 * (i + 1));
        EXPECT_EQ(results[i]->err.size(), 100000 * (i + 1));
    }
}

TEST(RunHidden, ExitCodesPassThroughWhole) {
    EXPECT_EQ(run(child, {"exit", "0"}).value().exit_code, 0);
    EXPECT_EQ(run(child, {"exit", "255"}).value().exit_code, 255);
    // -2 comes back as -2: the code is neither cut to a byte nor made unsigned.
    EXPECT_EQ(run(child, {"exit", "-2"}).value().exit_code, -2);
}

TEST(RunHidden, GivesTheChildAnEmptyInput) {
    auto result = run(child, {"stdin"});
    ASSERT_TRUE(result.has_value()) << result.error();
    // stdin mode reads until end of input, so 0 bytes shows that the child got an input already at
    // its end.
    EXPECT_EQ(result->out, "stdin:0\n");
}

TEST(RunHidden, GivesTheChildAConsoleOfItsOwnWithoutAWindow) {
    // Without the no-window flag a console tool would share the host's console or, for a host
    // without one, get none; with a new console it would get a visible window.
    auto result = run(child, {"console"});
    ASSERT_TRUE(result.has_value()) << result.error();
    // One console process means the console is not shared with the host.
    EXPECT_EQ(result->out, "no window, console processes 1");
}

TEST(RunHidden, EveryArgumentArrivesWhole) {
    // Cases that Windows command-line quoting finds hard: empty text, blanks, quotes, trailing and
    // doubled backslashes before a closing quote, line breaks, shell characters and multi-byte
    // UTF-8.
    std::vector<std::string> arguments = {
        "plain",
        "",
        "two words",
        "tab\there",
        "say \"hi\"",
        "\"",
        "ends\\",
        "ends with blank\\",
        "ends\\\\",
        "C:\\Program Files\\x\\",
        "\\\\server\\share",
        "back\\\"quote",
        "multi\nline",
        "&|<>^%PATH%",
        "\xC3\xA9t\xC3\xA9 \xE6\x97\xA5\xE6\x9C\xAC \xF0\x9F\x98\x80",
        "$p = Start-Process -FilePath 'C:\\O''Neil\\a.exe' -PassThru; $p.Id",
    };
    std::vector<std::string> call = {"echo-args"};
    call.insert(call.end(), arguments.begin(), arguments.end());
    auto result = run(child, call);
    ASSERT_TRUE(result.has_value()) << result.error();
    EXPECT_EQ(result->out, echoed(arguments));
}

TEST(RunHidden, AMissingToolIsNotFound) {
    // A missing program is an error, not a started process with an exit code.
    auto result = run("corvel-no-such-tool", {});
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error(), "program not found");
}

TEST(RunHidden, ANulCharacterCannotBePassed) {
    // A command line cannot carry a NUL, so an argument or a tool name containing one is refused
    // before anything starts.
    auto in_argument = run(child, {"echo-args", std::string("a\0b", 3)});
    ASSERT_FALSE(in_argument.has_value());
    EXPECT_EQ(in_argument.error(), "nul byte found in provided data");
    auto in_name = run(std::string("corvel\0x", 8), {});
    ASSERT_FALSE(in_name.has_value());
    EXPECT_EQ(in_name.error(), "nul byte found in provided data");
}

TEST(RunHidden, AnUnstartableFileGivesTheSystemText) {
    testing_support::TempDir folder;
    fs::path bogus = folder.path / "bogus.exe";
    HANDLE file = CreateFileW(bogus.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    WriteFile(file, "not a program", 13, &written, nullptr);
    CloseHandle(file);
    // A .exe that holds only text cannot be started. The error ends with the OS error number in
    // parentheses.
    auto result = run(bogus.string(), {});
    ASSERT_FALSE(result.has_value());
    EXPECT_TRUE(result.error().ends_with(")")) << result.error();
    EXPECT_NE(result.error().find(" (os error "), std::string::npos) << result.error();
}

// Copies the child program under another name, so that a test can tell which copy ran.
void copy_child(const fs::path& to) {
    // The child tool sits in the same folder as this test program.
    fs::path self = platform::windows::executable_path().value();
    fs::copy_file(self.parent_path() / "corvel_child_tool.exe", to,
                  fs::copy_options::overwrite_existing);
}

void set_search_path(const std::wstring& value) {
    // Changes PATH for the whole test process, so later lookups in this process see the change
    // too.
    ASSERT_TRUE(SetEnvironmentVariableW(L"PATH", value.c_str()));
}

TEST(RunHidden, TheHostsOwnFolderWinsOverPath) {
    testing_support::TempDir path_folder;
    fs::path host_folder = platform::windows::executable_path().value().parent_path();
    std::string name = "corvel-lookup-" + std::to_string(GetCurrentProcessId());
    fs::path in_host = host_folder / (name + ".exe");
    // The same program is copied under one unique name into both the host's folder and the only
    // PATH folder; own-path tells which copy ran.
    copy_child(in_host);
    copy_child(path_folder.path / (name + ".exe"));
    set_search_path(path_folder.path.wstring());

    auto result = run(name, {"own-path"});
    // The host copy is removed before the assertions, so a failure leaves nothing in the build
    // folder.
    fs::remove(in_host);
    ASSERT_TRUE(result.has_value()) << result.error();
    EXPECT_EQ(fs::path(result->out), in_host);

    // With the host's copy gone, PATH is searched; an explicit extension is kept as it is.
    auto from_path = run(name + ".exe", {"own-path"});
    ASSERT_TRUE(from_path.has_value()) << from_path.error();
    EXPECT_EQ(fs::path(from_path->out), path_folder.path / (name + ".exe"));
}

TEST(RunHidden, TheSystemFolderWinsOverPath) {
    testing_support::TempDir path_folder;
    // A stand-in for a system tool in a PATH folder never runs while the system has its own.
    copy_child(path_folder.path / "cmd.exe");
    set_search_path(path_folder.path.wstring());
    // Only the real cmd answers "/c exit 3" with 3. The copied child has no "/c" mode and would
    // answer 64 for an unknown mode.
    auto result = run("cmd", {"/c", "exit", "3"});
    ASSERT_TRUE(result.has_value()) << result.error();
    EXPECT_EQ(result->exit_code, 3);
}

TEST(RunHidden, AProgramPathWithBlanksAndNonAsciiLettersIsStartedWhole) {
    testing_support::TempDir folder;
    fs::path odd = folder.path / L"Program Files \u00C9t\u00E9 (x86)";
    fs::create_directories(odd);
    fs::path program = odd / L"t\u00F6\u00F6l.exe";
    copy_child(program);
    // The path goes in as UTF-8 and own-path prints the module path back as UTF-8, so any mangling
    // of blanks, parentheses or accented letters shows.
    auto result = run(platform::windows::utf8_from_wide(program.native()), {"own-path"});
    ASSERT_TRUE(result.has_value()) << result.error();
    EXPECT_EQ(result->out, platform::windows::utf8_from_wide(program.native()));
}

TEST(RunHidden, SearchesTheHostFolderThenTheSystemThenWindowsThenPath) {
    // The two PATH entries, split at the semicolon, must follow the fixed folders in order.
    set_search_path(L"C:\\first;D:\\second");
    auto folders = platform::windows::tool_search_folders();
    wchar_t system[MAX_PATH];
    wchar_t windows[MAX_PATH];
    GetSystemDirectoryW(system, MAX_PATH);
    GetWindowsDirectoryW(windows, MAX_PATH);
    EXPECT_EQ(folders,
              (std::vector<fs::path>{platform::windows::executable_path().value().parent_path(),
                                     system, windows, L"C:\\first", L"D:\\second"}));
}

TEST(RunHidden, TheCurrentFolderIsNotSearched) {
    testing_support::TempDir folder;
    std::string name = "corvel-cwd-" + std::to_string(GetCurrentProcessId());
    copy_child(folder.path / (name + ".exe"));
    // An empty PATH leaves only the host, system and Windows folders, none of which holds the
    // copy.
    set_search_path(L"");
    ASSERT_TRUE(SetCurrentDirectoryW(folder.path.c_str()));
    auto result = run(name, {"exit", "0"});
    // Moves out of the temporary folder so that the folder can be removed.
    SetCurrentDirectoryW(L"C:\\");
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error(), "program not found");
}

// Whether the process with this id has ended, waiting as long as it takes (up to a minute).
bool ends(DWORD pid) {
    // Only SYNCHRONIZE is requested, which is enough to wait. A failed open is taken to mean that
    // the process is already gone.
    HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, pid);
    if (process == nullptr) {
        return true;
    }
    // A wait that times out after 60000 ms counts as still running.
    bool ended = WaitForSingleObject(process, 60000) == WAIT_OBJECT_0;
    CloseHandle(process);
    return ended;
}

// The limit leaves a busy machine room to start the tool and let it write the id of what it
// started before the limit ends it; the cases run side by side, so the test waits the limit once.
TEST(RunHidden, AToolPastItsTimeLimitIsEndedWithEverythingItStarted) {
    using namespace std::chrono_literals;
    const auto limit = 15s;
    // Still running, or gone while what it started holds its outputs.
    const std::string modes[] = {"start-child-and-wait", "start-child-and-exit"};
    std::vector<std::expected<platform::ProcessOutput, std::string>> results(std::size(modes));
    std::vector<std::chrono::steady_clock::duration> took(std::size(modes));
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < std::size(modes); ++i) {
        threads.emplace_back([&, i] {
            auto started = std::chrono::steady_clock::now();
            // Each thread times its own call, so the overshoot past the limit can be bounded.
            results[i] = processes().run_hidden(child, {modes[i]},
                                                {.time_limit = limit, .abandon = nullptr});
            took[i] = std::chrono::steady_clock::now() - started;
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    for (std::size_t i = 0; i < std::size(modes); ++i) {
        SCOPED_TRACE(modes[i]);
        ASSERT_TRUE(results[i].has_value()) << results[i].error();
        EXPECT_EQ(results[i]->cut_short, platform::CutShort::time_limit);
        // The call may not return before the limit, and it must return well within 75 s.
        EXPECT_GE(took[i], limit);
        EXPECT_LT(took[i], 75s);
        // What the tool wrote before it was ended is kept: the id of the process it started.
        DWORD started_by_tool = std::strtoul(results[i]->out.c_str(), nullptr, 10);
        ASSERT_NE(started_by_tool, 0u) << results[i]->out;
        // The copy runs wait mode for ever, so it ends only if everything the tool started was
        // ended. This holds even in start-child-and-exit, where the tool itself had already
        // exited.
        EXPECT_TRUE(ends(started_by_tool)) << results[i]->out;
    }
}

TEST(RunHidden, AToolThatEndsWithinItsLimitGivesItsOutputAsAlways) {
    using namespace std::chrono_literals;
    auto result = processes().run_hidden(child, {"flood", "100000", "5"},
                                         {.time_limit = 60s, .abandon = nullptr});
    ASSERT_TRUE(result.has_value()) << result.error();
    // A tool that ends in time reports CutShort::no, with its exit code and both full outputs.
    EXPECT_EQ(result->cut_short, platform::CutShort::no);
    EXPECT_EQ(result->exit_code, 5);
    EXPECT_EQ(result->out.size(), 100000u);
    EXPECT_EQ(result->err.size(), 100000u);
}

TEST(RunHidden, AToolIsEndedSoonAfterTheAbandonFlagIsRaised) {
    using namespace std::chrono_literals;
    // The tool marks that it runs once its id is written; only then is the flag raised.
    testing_support::TempDir folder;
    const fs::path running = folder.path / "running";
    std::atomic<bool> quitting{false};
    // Written by the quit thread and read only after join, which orders the accesses.
    bool marked = false;
    std::chrono::steady_clock::time_point raised;
    std::thread quit([&] {
        // The flag is raised only once the marker file exists, which start_child creates after
        // writing the copy's id.
        marked = testing_support::eventually([&] { return fs::exists(running); });
        raised = std::chrono::steady_clock::now();
        quitting = true;
    });
    // The marker path reaches the child as its second argument, and the 120 s limit is far beyond
    // the wait expected here.
    auto result = processes().run_hidden(
        child, {"start-child-and-wait", platform::windows::utf8_from_wide(running.native())},
        {.time_limit = 120s, .abandon = &quitting});
    auto returned = std::chrono::steady_clock::now();
    quit.join();
    ASSERT_TRUE(marked);
    ASSERT_TRUE(result.has_value()) << result.error();
    EXPECT_EQ(result->cut_short, platform::CutShort::abandoned);
    // Ending must follow well within 60 s of the flag being raised.
    EXPECT_LT(returned - raised, 60s);
    // The output holds only the copy's id, and that copy must have ended as well.
    EXPECT_TRUE(ends(static_cast<DWORD>(std::stoul(result->out)))) << result->out;
}

} // namespace
