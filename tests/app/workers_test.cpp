#include "app/workers.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <mutex>
#include <numeric>
#include <string>
#include <thread>
#include <vector>

namespace {

// Runs the GUI thread's event loop until done() holds (or a minute has passed).
void serve_until(const std::function<bool()>& done) {
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (done()) {
            loop.quit();
        }
    });
    poll.start(5);
    QTimer::singleShot(60000, &loop, &QEventLoop::quit);
    loop.exec();
}

TEST(Workers, AnswersFromTheCommandThreadReachTheGuiThreadInCallOrder) {
    app::Workers workers;
    auto runners = workers.runners();
    std::vector<int> answered;
    std::vector<bool> on_gui_thread;
    std::atomic<bool> ran_elsewhere{true};
    QThread* gui = QThread::currentThread();
    for (int call = 0; call < 30; ++call) {
        runners.processes([&, call] {
            if (QThread::currentThread() == gui) {
                ran_elsewhere = false;
            }
            workers.on_gui_thread([&, call] {
                answered.push_back(call);
                on_gui_thread.push_back(QThread::currentThread() == gui);
            });
        });
    }
    serve_until([&] { return answered.size() == 30; });

    std::vector<int> expected(30);
    std::iota(expected.begin(), expected.end(), 0);
    EXPECT_EQ(answered, expected);
    EXPECT_EQ(on_gui_thread, std::vector<bool>(30, true));
    EXPECT_TRUE(ran_elsewhere.load());
}

TEST(Workers, ACommandThatCallsIntoTheGuiThreadKeepsItsPlace) {
    app::Workers workers;
    auto runners = workers.runners();
    std::vector<std::string> events;
    std::mutex mutex;
    auto note = [&](std::string event) {
        std::lock_guard lock(mutex);
        events.push_back(std::move(event));
    };
    runners.processes([&] { note("first"); });
    runners.processes([&] {
        workers.call_on_gui_thread([&] { note("clipboard on the GUI thread"); });
        note("second, after its GUI call");
    });
    runners.processes([&] { note("third"); });
    serve_until([&] {
        std::lock_guard lock(mutex);
        return events.size() == 4;
    });
    EXPECT_EQ(events, (std::vector<std::string>{"first", "clipboard on the GUI thread",
                                                "second, after its GUI call", "third"}));
}

TEST(Workers, WindingDownFinishesTheRunningCommandEvenWhenItNeedsTheGuiThread) {
    app::Workers workers;
    auto runners = workers.runners();
    std::promise<void> started;
    std::atomic<bool> gui_call_ran{false};
    std::atomic<bool> finished{false};
    std::atomic<bool> queued_ran{false};
    runners.processes([&] {
        started.set_value();
        workers.call_on_gui_thread([&] { gui_call_ran = true; });
        finished = true;
    });
    runners.processes([&] { queued_ran = true; });
    started.get_future().wait();

    // No event loop runs any more, as after "Quit".
    workers.wind_down();
    EXPECT_TRUE(gui_call_ran.load());
    EXPECT_TRUE(finished.load());
    EXPECT_FALSE(queued_ran.load());
    EXPECT_TRUE(workers.quitting().load());
}

// Quit: the page's writes still queued are carried out in order, the other queued commands are
// dropped, and a command that waits on a tool gets its time, then the tools are told to end.
TEST(Workers, WindingDownKeepsTheWritesAndEndsTheToolsOfACommandThatOverstays) {
    using namespace std::chrono_literals;
    app::Workers workers({.running_command = 300ms,
                          .after_ending_tools = 30s,
                          .data_file_writes = 30s,
                          .tasks = 30s});
    auto runners = workers.runners();
    std::mutex mutex;
    std::vector<std::string> ran;
    auto note = [&](std::string name) {
        std::lock_guard lock(mutex);
        ran.push_back(std::move(name));
    };
    std::promise<void> tool_started;
    std::promise<void> write_started;
    std::promise<void> release_write;
    // A close waiting on a tool that only ends when the tools are told to. That comes after the
    // lanes have stopped, so the big save it then lets finish is certainly still running at the
    // stop, with the writes queued behind it.
    runners.processes([&] {
        tool_started.set_value();
        while (!workers.ending_tools()) {
            std::this_thread::sleep_for(1ms);
        }
        release_write.set_value();
        note("tool ended");
    });
    tool_started.get_future().wait();
    runners.data_files(
        [&, released = release_write.get_future().share()] {
            write_started.set_value();
            released.wait();
            note("big save");
        },
        core::WhenStopped::carried_out);
    write_started.get_future().wait();
    runners.data_files([&] { note("log line"); }, core::WhenStopped::carried_out);
    runners.data_files([&] { note("get log"); }, core::WhenStopped::dropped);
    runners.processes([&] { note("launch"); });
    runners.data_files([&] { note("save"); }, core::WhenStopped::carried_out);

    auto started = std::chrono::steady_clock::now();
    EXPECT_TRUE(workers.wind_down());
    EXPECT_GE(std::chrono::steady_clock::now() - started, 300ms);
    EXPECT_TRUE(workers.ending_tools().load());
    // The lanes interleave; each keeps its own order.
    auto tool = std::ranges::find(ran, "tool ended");
    ASSERT_NE(tool, ran.end());
    ran.erase(tool);
    EXPECT_EQ(ran, (std::vector<std::string>{"big save", "log line", "save"}));
}

TEST(Workers, WindingDownGivesUpOnACommandThatHoldsItsThread) {
    using namespace std::chrono_literals;
    auto workers = std::make_unique<app::Workers>(app::QuitTimes{.running_command = 100ms,
                                                                 .after_ending_tools = 100ms,
                                                                 .data_file_writes = 30s,
                                                                 .tasks = 30s});
    std::promise<void> started;
    std::promise<void> release;
    // A launch waiting on an elevation prompt: no tool to end.
    workers->runners().processes([&, released = release.get_future().share()] {
        started.set_value();
        released.wait();
    });
    started.get_future().wait();
    // A save still queued behind a slow write when the quit comes.
    std::atomic<bool> saved{false};
    workers->runners().data_files([] { std::this_thread::sleep_for(100ms); },
                                  core::WhenStopped::carried_out);
    workers->runners().data_files([&] { saved = true; }, core::WhenStopped::carried_out);

    auto begun = std::chrono::steady_clock::now();
    EXPECT_FALSE(workers->wind_down());
    EXPECT_LT(std::chrono::steady_clock::now() - begun, 20s);
    EXPECT_TRUE(saved.load());
    // The application ends the process here; the test lets the command go so it can clean up.
    release.set_value();
}

TEST(Workers, AnswersFromOtherThreadsAreDroppedOnceWindingDown) {
    app::Workers workers;
    workers.wind_down();
    bool delivered = false;
    std::thread worker([&] { workers.on_gui_thread([&] { delivered = true; }); });
    worker.join();
    QCoreApplication::processEvents();
    EXPECT_FALSE(delivered);

    // On the GUI thread itself nothing is left to go stale, so it still runs at once.
    bool direct = false;
    workers.on_gui_thread([&] { direct = true; });
    EXPECT_TRUE(direct);
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
