#include "app/workers.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <future>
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
        runners.in_order([&, call] {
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
    runners.in_order([&] { note("first"); });
    runners.in_order([&] {
        workers.call_on_gui_thread([&] { note("clipboard on the GUI thread"); });
        note("second, after its GUI call");
    });
    runners.in_order([&] { note("third"); });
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
    runners.in_order([&] {
        started.set_value();
        workers.call_on_gui_thread([&] { gui_call_ran = true; });
        finished = true;
    });
    runners.in_order([&] { queued_ran = true; });
    started.get_future().wait();

    // No event loop runs any more, as after "Quit".
    workers.wind_down();
    EXPECT_TRUE(gui_call_ran.load());
    EXPECT_TRUE(finished.load());
    EXPECT_FALSE(queued_ran.load());
    EXPECT_TRUE(workers.quitting().load());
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
