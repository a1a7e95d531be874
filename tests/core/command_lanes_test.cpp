#include "core/command_lanes.h"

#include "support/temp_dir.h"
#include "support/test_context.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <mutex>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;
using core::Json;
using core::WhenStopped;

// What the jobs did, in the order they did it.
struct Journal {
    std::mutex mutex;
    std::vector<std::string> entries;

    void note(std::string entry) {
        std::lock_guard lock(mutex);
        entries.push_back(std::move(entry));
    }
    std::vector<std::string> read() {
        std::lock_guard lock(mutex);
        return entries;
    }
};

// A process command that holds its lane until released, as a tool that never answers would.
struct Hold {
    std::promise<void> started;
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();

    core::CommandLanes::Job job(Journal& journal, std::string name) {
        return [this, &journal, name, released = released] {
            journal.note("enter " + name);
            started.set_value();
            released.wait();
            journal.note("leave " + name);
        };
    }
};

template <typename Check> bool eventually(Check check) {
    for (auto deadline = std::chrono::steady_clock::now() + 60s;
         std::chrono::steady_clock::now() < deadline; std::this_thread::sleep_for(1ms)) {
        if (check()) {
            return true;
        }
    }
    return false;
}

TEST(CommandLanes, ADataFileCommandDoesNotWaitBehindAHangingProcessCommand) {
    Journal journal;
    Hold hold;
    core::CommandLanes lanes;
    lanes.post_process(hold.job(journal, "close"));
    hold.started.get_future().wait();
    lanes.post_process([&] { journal.note("launch"); });
    std::promise<void> saved;
    lanes.post_data_file(
        [&] {
            journal.note("save");
            saved.set_value();
        },
        WhenStopped::carried_out);
    lanes.post_data_file([&] { journal.note("path check"); }, WhenStopped::dropped);

    ASSERT_EQ(saved.get_future().wait_for(60s), std::future_status::ready);
    EXPECT_TRUE(eventually([&] { return journal.read().size() == 3; }));
    EXPECT_EQ(journal.read(), (std::vector<std::string>{"enter close", "save", "path check"}));

    hold.release.set_value();
    EXPECT_TRUE(eventually([&] { return journal.read().size() == 5; }));
    EXPECT_EQ(journal.read(), (std::vector<std::string>{"enter close", "save", "path check",
                                                        "leave close", "launch"}));
}

// A log line the page wrote just before a launch stays before the launch's own line, however
// busy the data-file lane is; data-file commands called after a process command overtake it.
TEST(CommandLanes, EachLaneKeepsCallOrderAndAProcessCommandComesAfterEarlierDataFileCommands) {
    Journal journal;
    core::CommandLanes lanes;
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    lanes.post_data_file(
        [&, released] {
            released.wait();
            journal.note("log 1");
        },
        WhenStopped::carried_out);
    for (int i = 1; i <= 20; ++i) {
        lanes.post_process([&, i] { journal.note("process " + std::to_string(i)); });
        lanes.post_data_file([&, i] { journal.note("log " + std::to_string(i + 1)); },
                             WhenStopped::carried_out);
    }
    // Nothing has started behind the held log line: the process commands wait for it.
    std::this_thread::sleep_for(20ms);
    EXPECT_TRUE(journal.read().empty());
    release.set_value();
    ASSERT_TRUE(eventually([&] { return journal.read().size() == 41; }));

    auto entries = journal.read();
    auto position = [&](const std::string& entry) {
        return std::ranges::find(entries, entry) - entries.begin();
    };
    for (int i = 1; i <= 20; ++i) {
        std::string process = "process " + std::to_string(i);
        EXPECT_LT(position("log " + std::to_string(i)), position(process)) << process;
        if (i > 1) {
            EXPECT_LT(position("process " + std::to_string(i - 1)), position(process));
        }
        EXPECT_LT(position("log " + std::to_string(i)), position("log " + std::to_string(i + 1)));
    }
}

TEST(CommandLanes, StoppingCarriesOutTheQueuedWritesInOrderAndDropsEverythingElse) {
    Journal journal;
    Hold hold;
    core::CommandLanes lanes;
    lanes.post_process(hold.job(journal, "close"));
    hold.started.get_future().wait();
    std::promise<void> release_data;
    std::shared_future<void> data_released = release_data.get_future().share();
    std::promise<void> data_started;
    lanes.post_data_file(
        [&, data_released] {
            data_started.set_value();
            data_released.wait();
            journal.note("big save");
        },
        WhenStopped::carried_out);
    data_started.get_future().wait();
    // Queued behind the big save.
    lanes.post_data_file([&] { journal.note("log line"); }, WhenStopped::carried_out);
    lanes.post_data_file([&] { journal.note("get log"); }, WhenStopped::dropped);
    lanes.post_process([&] { journal.note("launch"); });
    lanes.post_data_file([&] { journal.note("save"); }, WhenStopped::carried_out);
    lanes.post_data_file([&] { journal.note("export"); }, WhenStopped::carried_out);

    lanes.stop();
    lanes.post_data_file([&] { journal.note("too late"); }, WhenStopped::carried_out);
    lanes.post_process([&] { journal.note("too late"); });
    release_data.set_value();
    EXPECT_TRUE(lanes.wait_until_data_files_done(60s));
    // The process lane's running command is still held; the data-file lane did not wait for it.
    EXPECT_FALSE(lanes.wait_until_processes_done(10ms));
    hold.release.set_value();
    EXPECT_TRUE(lanes.wait_until_processes_done(60s));

    EXPECT_EQ(journal.read(), (std::vector<std::string>{"enter close", "big save", "log line",
                                                        "save", "export", "leave close"}));
}

// The same through the dispatcher and the real commands: a save made while a close waits on a
// tool that does not answer is on disk at once.
TEST(CommandLanes, ASaveMadeWhileACloseWaitsIsWrittenAtOnce) {
    testing_support::TempDir roaming;
    core::Context context = testing_support::make_test_context(roaming.path);
    std::promise<void> tool_started;
    std::promise<void> release_tool;
    std::shared_future<void> tool_released = release_tool.get_future().share();
    std::atomic<int> runs{0};
    // The first tool (the polite taskkill) does not answer until released.
    context.ops.processes.run_hidden =
        [&, tool_released](
            const std::string&, const std::vector<std::string>&,
            const platform::ToolWait&) -> std::expected<platform::ProcessOutput, std::string> {
        if (runs++ == 0) {
            tool_started.set_value();
            tool_released.wait();
        }
        return platform::ProcessOutput{};
    };
    core::CommandLanes lanes;
    auto runners = lanes.runners([](std::function<void()> task) { task(); });
    std::promise<core::CommandResult> closed;
    std::promise<core::CommandResult> saved;
    ASSERT_TRUE(core::invoke_handler(
        context, {"close_program", Json{{"label", "Rig"}, {"pid", 4120}}},
        [&](core::CommandResult result) { closed.set_value(std::move(result)); }, runners));
    tool_started.get_future().wait();
    ASSERT_TRUE(core::invoke_handler(
        context, {"save_state", Json{{"json", "{\"edited\":true}"}}},
        [&](core::CommandResult result) { saved.set_value(std::move(result)); }, runners));

    auto answer = saved.get_future();
    ASSERT_EQ(answer.wait_for(60s), std::future_status::ready);
    EXPECT_EQ(answer.get(), core::CommandResult(Json(nullptr)));
    std::ifstream file(roaming.path / "com.tovrin.zenthraloader" / "profiles.json");
    std::string content((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    EXPECT_EQ(content, "{\"edited\":true}");

    release_tool.set_value();
    EXPECT_EQ(closed.get_future().wait_for(60s), std::future_status::ready);
}

} // namespace
