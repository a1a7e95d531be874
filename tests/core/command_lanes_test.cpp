#include "core/command_lanes.h"

#include "support/eventually.h"
#include "support/temp_dir.h"
#include "support/test_context.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
using core::Json;
using core::WhenStopped;
using testing_support::eventually;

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

// Holds the jobs that wait on it until opened, as a tool that never answers would. It opens when
// it goes, so a failed assertion cannot leave a lane's thread waiting for ever: declare it after
// the lanes, so that it goes first.
class Gate {
  public:
    Gate() = default;
    Gate(const Gate&) = delete;
    Gate& operator=(const Gate&) = delete;
    ~Gate() { open(); }

    void open() {
        if (!opened_) {
            opened_ = true;
            open_.set_value();
        }
    }
    // What a job waits on; it outlives the gate.
    std::shared_future<void> opened() const { return opened_future_; }

  private:
    std::promise<void> open_;
    std::shared_future<void> opened_future_ = open_.get_future().share();
    bool opened_ = false;
};

// Posts a process command that holds its lane until the gate opens; true once it has started.
bool occupy(core::CommandLanes& lanes, Journal& journal, const std::string& name,
            const Gate& gate) {
    auto started = std::make_shared<std::promise<void>>();
    lanes.post_process([&journal, name, started, opened = gate.opened()] {
        journal.note("enter " + name);
        started->set_value();
        opened.wait();
        journal.note("leave " + name);
    });
    return started->get_future().wait_for(60s) == std::future_status::ready;
}

TEST(CommandLanes, ADataFileCommandDoesNotWaitBehindAHangingProcessCommand) {
    Journal journal;
    std::promise<void> saved;
    core::CommandLanes lanes;
    Gate close;
    ASSERT_TRUE(occupy(lanes, journal, "close", close));
    lanes.post_process([&] { journal.note("launch"); });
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

    close.open();
    EXPECT_TRUE(eventually([&] { return journal.read().size() == 5; }));
    EXPECT_EQ(journal.read(), (std::vector<std::string>{"enter close", "save", "path check",
                                                        "leave close", "launch"}));
}

// A log line the page wrote just before a launch stays before the launch's own line, however
// busy the data-file lane is; data-file commands called after a process command overtake it.
TEST(CommandLanes, EachLaneKeepsCallOrderAndAProcessCommandComesAfterEarlierDataFileCommands) {
    Journal journal;
    core::CommandLanes lanes;
    Gate first_log;
    lanes.post_data_file(
        [&, opened = first_log.opened()] {
            opened.wait();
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
    first_log.open();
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
    std::promise<void> data_started;
    core::CommandLanes lanes;
    Gate close;
    Gate big_save;
    ASSERT_TRUE(occupy(lanes, journal, "close", close));
    lanes.post_data_file(
        [&, opened = big_save.opened()] {
            data_started.set_value();
            opened.wait();
            journal.note("big save");
        },
        WhenStopped::carried_out);
    ASSERT_EQ(data_started.get_future().wait_for(60s), std::future_status::ready);
    // Queued behind the big save.
    lanes.post_data_file([&] { journal.note("log line"); }, WhenStopped::carried_out);
    lanes.post_data_file([&] { journal.note("get log"); }, WhenStopped::dropped);
    lanes.post_process([&] { journal.note("launch"); });
    lanes.post_data_file([&] { journal.note("save"); }, WhenStopped::carried_out);
    lanes.post_data_file([&] { journal.note("export"); }, WhenStopped::carried_out);

    lanes.stop();
    lanes.post_data_file([&] { journal.note("too late"); }, WhenStopped::carried_out);
    lanes.post_process([&] { journal.note("too late"); });
    big_save.open();
    EXPECT_TRUE(lanes.wait_until_data_files_done(60s));
    // The process lane's running command is still held; the data-file lane did not wait for it.
    EXPECT_FALSE(lanes.wait_until_processes_done(10ms));
    close.open();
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
    std::atomic<int> runs{0};
    std::promise<core::CommandResult> closed;
    std::promise<core::CommandResult> saved;
    core::CommandLanes lanes;
    Gate tool;
    // The first tool (the polite taskkill) does not answer until the gate opens.
    context.ops.processes.run_hidden =
        [&, opened = tool.opened()](
            const std::string&, const std::vector<std::string>&,
            const platform::ToolWait&) -> std::expected<platform::ProcessOutput, std::string> {
        if (runs++ == 0) {
            tool_started.set_value();
            opened.wait();
        }
        return platform::ProcessOutput{};
    };
    auto runners = lanes.runners([](std::function<void()> task) { task(); });
    ASSERT_TRUE(core::invoke_handler(
        context, {"close_program", Json{{"label", "Rig"}, {"pid", 4120}}},
        [&](core::CommandResult result) { closed.set_value(std::move(result)); }, runners));
    ASSERT_EQ(tool_started.get_future().wait_for(60s), std::future_status::ready);
    ASSERT_TRUE(core::invoke_handler(
        context, {"save_state", Json{{"json", "{\"edited\":true}"}}},
        [&](core::CommandResult result) { saved.set_value(std::move(result)); }, runners));

    auto answer = saved.get_future();
    ASSERT_EQ(answer.wait_for(60s), std::future_status::ready);
    EXPECT_EQ(answer.get(), core::CommandResult(Json(nullptr)));
    std::ifstream file(roaming.path / "com.tovrin.zenthraloader" / "profiles.json");
    std::string content((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    EXPECT_EQ(content, "{\"edited\":true}");

    tool.open();
    EXPECT_EQ(closed.get_future().wait_for(60s), std::future_status::ready);
}

} // namespace
