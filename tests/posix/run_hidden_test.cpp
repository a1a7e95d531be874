#include "platform/processes.h"

#include "posix/process_alive.h"
#include "support/eventually.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <expected>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing_support::alive;
using testing_support::eventually;

void write_script(const fs::path& path, const std::string& body) {
    std::ofstream(path) << "#!/bin/sh\n" << body << "\n";
    fs::permissions(path, fs::perms::owner_all | fs::perms::group_read | fs::perms::others_read);
}

// Puts a folder in front of PATH for the life of the object.
struct PathPrefix {
    explicit PathPrefix(const fs::path& folder) {
        const char* path = std::getenv("PATH");
        saved = path ? path : "";
        setenv("PATH", (folder.string() + ":" + saved).c_str(), 1);
    }
    ~PathPrefix() { setenv("PATH", saved.c_str(), 1); }
    std::string saved;
};

// Waits for the tool however long it runs, as a launch does.
std::expected<platform::ProcessOutput, std::string> run(const std::string& tool,
                                                        const std::vector<std::string>& args) {
    return platform::native_process_ops().run_hidden(tool, args, {});
}

TEST(PosixRunHidden, ReadsBothLargeOutputsWhicheverTheChildFillsFirst) {
    const std::size_t size = 3'000'000; // far beyond a pipe's buffer
    for (std::string script : {
             "head -c 3000000 /dev/zero | tr '\\0' e >&2; head -c 3000000 /dev/zero | tr '\\0' o",
             "head -c 3000000 /dev/zero | tr '\\0' o; head -c 3000000 /dev/zero | tr '\\0' e >&2",
             "head -c 3000000 /dev/zero | tr '\\0' o & head -c 3000000 /dev/zero | tr '\\0' e >&2;"
             " wait",
         }) {
        auto result = run("sh", {"-c", script});
        ASSERT_TRUE(result.has_value()) << result.error();
        EXPECT_EQ(result->exit_code, 0);
        EXPECT_EQ(result->out, std::string(size, 'o')) << script;
        EXPECT_EQ(result->err, std::string(size, 'e')) << script;
    }
}

TEST(PosixRunHidden, ChildrenStartedFromSeveralThreadsKeepTheirOwnOutputs) {
    // A pipe end leaking into another thread's child would mix outputs or hold a pipe open until
    // that child ends; the long sleeper makes the second visible as a hang.
    std::vector<std::string> outputs(6);
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < outputs.size(); ++i) {
        threads.emplace_back([&, i] {
            std::string script = i == 0 ? "exec sleep 1" : "echo " + std::to_string(i);
            auto result = run("sh", {"-c", script});
            outputs[i] = result ? result->out : result.error();
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(outputs[0], "");
    for (std::size_t i = 1; i < outputs.size(); ++i) {
        EXPECT_EQ(outputs[i], std::to_string(i) + "\n");
    }
}

TEST(PosixRunHidden, PassesEachArgumentUnchanged) {
    auto result = run("sh", {"-c", "for a in \"$@\"; do printf '[%s]' \"$a\"; done", "sh", "a b",
                             "", "it's", "\"q\\\"", "\xE2\x80\x99 tab\there", "$HOME"});
    ASSERT_TRUE(result.has_value()) << result.error();
    EXPECT_EQ(result->out, "[a b][][it's][\"q\\\"][\xE2\x80\x99 tab\there][$HOME]");
}

TEST(PosixRunHidden, GivesTheExitCodeAndForASignal128PlusIt) {
    struct Case {
        std::string script;
        int exit_code;
    } cases[] = {
        {"exit 0", 0},
        {"exit 7", 7},
        {"echo gone >&2; exit 255", 255},
        {"kill -TERM $$", 128 + SIGTERM},
        {"kill -KILL $$", 128 + SIGKILL},
    };
    for (const auto& c : cases) {
        auto result = run("sh", {"-c", c.script});
        ASSERT_TRUE(result.has_value()) << result.error();
        EXPECT_EQ(result->exit_code, c.exit_code) << c.script;
    }
}

TEST(PosixRunHidden, StandardInputIsEmpty) {
    auto result = run("sh", {"-c", "cat; readlink /proc/self/fd/0; echo end"});
    ASSERT_TRUE(result.has_value()) << result.error();
    EXPECT_EQ(result->out, "/dev/null\nend\n");
}

TEST(PosixRunHidden, ChildDoesNotInheritTheHostsIgnoredSignals) {
    auto previous = std::signal(SIGTERM, SIG_IGN);
    auto result = run("sh", {"-c", "kill -TERM $$; echo survived"});
    std::signal(SIGTERM, previous);
    ASSERT_TRUE(result.has_value()) << result.error();
    EXPECT_EQ(result->exit_code, 128 + SIGTERM);
    EXPECT_EQ(result->out, "");
}

TEST(PosixRunHidden, StartFailures) {
    EXPECT_EQ(run("corvel-no-such-tool", {}).error(), "program not found");
    EXPECT_EQ(run("", {}).error(), "program not found");
    EXPECT_EQ(run("/nonexistent/folder/sh", {}).error(), "program not found");
    EXPECT_EQ(run("sh", {"-c", std::string("echo a\0b", 8)}).error(),
              "nul byte found in provided data");
    EXPECT_EQ(run(std::string("s\0h", 3), {}).error(), "nul byte found in provided data");
}

TEST(PosixRunHidden, FindsToolsAlongPathAndSkipsFilesThatCannotRun) {
    testing_support::TempDir folder;
    write_script(folder.path / "corvel-probe", "echo probe \"$1\"");
    std::ofstream(folder.path / "corvel-plain") << "not a program\n";
    PathPrefix prefix(folder.path);

    auto found = run("corvel-probe", {"x"});
    ASSERT_TRUE(found.has_value()) << found.error();
    EXPECT_EQ(found->out, "probe x\n");
    EXPECT_EQ(run("corvel-plain", {}).error(), "program not found");

    auto absolute = run((folder.path / "corvel-probe").string(), {"y"});
    ASSERT_TRUE(absolute.has_value()) << absolute.error();
    EXPECT_EQ(absolute->out, "probe y\n");
}

TEST(PosixRunHidden, PrefersTheHostsOwnFolderToPath) {
    // This test executable lives in the host folder; a same-named program earlier on PATH must
    // lose to it.
    testing_support::TempDir folder;
    std::string self = fs::read_symlink("/proc/self/exe").filename().string();
    write_script(folder.path / self, "echo from PATH");
    PathPrefix prefix(folder.path);

    auto result = run(self, {"--gtest_list_tests", "--gtest_filter=PosixRunHidden.PrefersThe*"});
    ASSERT_TRUE(result.has_value()) << result.error();
    EXPECT_EQ(result->exit_code, 0);
    EXPECT_NE(result->out.find("PrefersTheHostsOwnFolderToPath"), std::string::npos) << result->out;
}

// Whether a process has ended, waiting for it as long as it takes.
bool ends(pid_t pid) {
    return eventually([pid] { return !alive(pid); });
}

// The limit leaves a busy machine room to start the tool and let it write the id of what it
// started before the limit ends it; the cases run side by side, so the test waits the limit once.
TEST(PosixRunHidden, AToolPastItsTimeLimitIsEndedWithEverythingItStarted) {
    const auto limit = 5s;
    struct Case {
        const char* name;
        std::string script;
    } cases[] = {
        {"still writing", "sleep 60 & echo $!; sleep 60"},
        // Its outputs closed, the tool runs on without a word.
        {"outputs closed", "sleep 60 & echo $!; exec >/dev/null 2>&1; sleep 60"},
        // The tool is gone, but what it started holds the outputs.
        {"child holds the outputs", "sleep 60 & echo $!"},
    };
    std::vector<std::expected<platform::ProcessOutput, std::string>> results(std::size(cases));
    std::vector<std::chrono::steady_clock::duration> took(std::size(cases));
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        threads.emplace_back([&, i] {
            auto started = std::chrono::steady_clock::now();
            results[i] = platform::native_process_ops().run_hidden(
                "sh", {"-c", cases[i].script}, {.time_limit = limit, .abandon = nullptr});
            took[i] = std::chrono::steady_clock::now() - started;
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].name);
        ASSERT_TRUE(results[i].has_value()) << results[i].error();
        EXPECT_EQ(results[i]->cut_short, platform::CutShort::time_limit);
        EXPECT_GE(took[i], limit);
        // Well short of the minute the tool and what it started would run on their own.
        EXPECT_LT(took[i], 50s);
        // What the tool wrote before it was ended is kept: here the id of the process it started.
        pid_t started_by_tool = std::atoi(results[i]->out.c_str());
        ASSERT_GT(started_by_tool, 1) << results[i]->out;
        EXPECT_TRUE(ends(started_by_tool));
    }
}

TEST(PosixRunHidden, AToolThatEndsWithinItsLimitGivesItsOutputAsAlways) {
    auto result = platform::native_process_ops().run_hidden(
        "sh", {"-c", "echo out; echo err >&2; exit 3"}, {.time_limit = 30s, .abandon = nullptr});
    ASSERT_TRUE(result.has_value()) << result.error();
    EXPECT_EQ(result->cut_short, platform::CutShort::no);
    EXPECT_EQ(result->exit_code, 3);
    EXPECT_EQ(result->out, "out\n");
    EXPECT_EQ(result->err, "err\n");
}

TEST(PosixRunHidden, AToolIsEndedSoonAfterTheAbandonFlagIsRaised) {
    // The tool marks that it runs once its id is written; only then is the flag raised.
    testing_support::TempDir folder;
    const fs::path running = folder.path / "running";
    std::atomic<bool> quitting{false};
    bool marked = false;
    std::chrono::steady_clock::time_point raised;
    std::thread quit([&] {
        marked = eventually([&] { return fs::exists(running); });
        raised = std::chrono::steady_clock::now();
        quitting = true;
    });
    auto result = platform::native_process_ops().run_hidden(
        "sh", {"-c", "echo $$; : > \"$1\"; sleep 60", "sh", running.string()},
        {.time_limit = 60s, .abandon = &quitting});
    auto returned = std::chrono::steady_clock::now();
    quit.join();
    ASSERT_TRUE(marked);
    ASSERT_TRUE(result.has_value()) << result.error();
    EXPECT_EQ(result->cut_short, platform::CutShort::abandoned);
    EXPECT_LT(returned - raised, 20s);
    EXPECT_TRUE(ends(std::stoi(result->out))) << result->out;

    // Raised before the start, it ends the tool at once.
    auto late = platform::native_process_ops().run_hidden(
        "sh", {"-c", "sleep 60"}, {.time_limit = std::nullopt, .abandon = &quitting});
    ASSERT_TRUE(late.has_value()) << late.error();
    EXPECT_EQ(late->cut_short, platform::CutShort::abandoned);
}

} // namespace
