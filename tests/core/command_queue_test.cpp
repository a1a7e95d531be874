/*
 * Tests CommandQueue, whose jobs run one at a time in posting order on a thread other than the
 * caller's. Recorder jobs note when they enter and leave and track how many run at once, so any
 * overlap or reordering shows up. wait_for_idle relies on that order: when its own job runs, every
 * earlier job has finished. The stop tests check that stop lets the running job end, drops queued
 * jobs unless they were posted as WhenStopped::carried_out, refuses later posts, and frees
 * whatever a dropped job captured.
 */
#include "core/command_queue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

// A fake command: records its entry and exit, and how many commands were inside at once.
struct Recorder {
    std::mutex mutex;
    std::vector<std::string> events;
    // inside counts the jobs running right now, and most_inside keeps the highest value it ever
    // reached, which must stay 1.
    std::atomic<int> inside{0};
    std::atomic<int> most_inside{0};
    // Records the thread of every event, to show that all jobs ran on one thread and not on the
    // test's.
    std::vector<std::thread::id> threads;

    core::CommandQueue::Job command(std::string name) {
        return [this, name] {
            int now = ++inside;
            int most = most_inside.load();
            // A failed compare_exchange_weak reloads most, so the loop ends once most_inside is at
            // least now.
            while (now > most && !most_inside.compare_exchange_weak(most, now)) {
            }
            record("enter " + name);
            // Long enough for a second thread, if there were one, to enter meanwhile.
            std::this_thread::sleep_for(1ms);
            record("leave " + name);
            --inside;
        };
    }

    void record(std::string event) {
        std::lock_guard lock(mutex);
        events.push_back(std::move(event));
        threads.push_back(std::this_thread::get_id());
    }
};

// Setting the promise happens before the wait returns, so the worker's writes to the recorder can
// then be read without the lock.
void wait_for_idle(core::CommandQueue& queue) {
    std::promise<void> idle;
    ASSERT_TRUE(queue.post([&idle] { idle.set_value(); }));
    idle.get_future().wait();
}

// Forty jobs must give enter/leave pairs in posting order, with never more than one job inside at
// a time.
TEST(CommandQueue, RunsCommandsOneAtATimeInCallOrderOnItsOwnThread) {
    Recorder recorder;
    core::CommandQueue queue;
    std::vector<std::string> expected;
    for (int i = 0; i < 40; ++i) {
        std::string name = std::to_string(i);
        ASSERT_TRUE(queue.post(recorder.command(name)));
        expected.push_back("enter " + name);
        expected.push_back("leave " + name);
    }
    wait_for_idle(queue);

    EXPECT_EQ(recorder.events, expected);
    EXPECT_EQ(recorder.most_inside.load(), 1);
    for (auto thread : recorder.threads) {
        EXPECT_EQ(thread, recorder.threads.front());
    }
    EXPECT_NE(recorder.threads.front(), std::this_thread::get_id());
}

// Four threads post 15 jobs each at once. The callers may interleave, but each one's indexes must
// arrive from 0 to 14.
TEST(CommandQueue, CallsFromSeveralThreadsNeverOverlapAndKeepEachCallersOrder) {
    Recorder recorder;
    core::CommandQueue queue;
    std::vector<std::thread> callers;
    for (char caller : std::string("abcd")) {
        callers.emplace_back([&queue, &recorder, caller] {
            for (int i = 0; i < 15; ++i) {
                queue.post(recorder.command(std::string(1, caller) + std::to_string(i)));
            }
        });
    }
    for (auto& caller : callers) {
        caller.join();
    }
    wait_for_idle(queue);

    ASSERT_EQ(recorder.events.size(), 4u * 15u * 2u);
    EXPECT_EQ(recorder.most_inside.load(), 1);
    // Every entry is followed by its own exit, and each caller's calls come in its order.
    std::map<char, int> next;
    for (std::size_t i = 0; i < recorder.events.size(); i += 2) {
        // substr(6) strips "enter ", leaving a name such as c7: the caller's letter followed by
        // its index.
        std::string name = recorder.events[i].substr(6);
        EXPECT_EQ(recorder.events[i + 1], "leave " + name);
        EXPECT_EQ(std::stoi(name.substr(1)), next[name[0]]++) << name;
    }
}

// The first job blocks on release, so the second is still queued when stop is called.
TEST(CommandQueue, StoppingLetsTheRunningCommandEndAndDropsTheQueuedOnes) {
    core::CommandQueue queue;
    std::promise<void> started;
    std::promise<void> release;
    std::atomic<bool> first_done{false};
    std::atomic<bool> queued_ran{false};
    ASSERT_TRUE(queue.post([&] {
        started.set_value();
        release.get_future().wait();
        first_done = true;
    }));
    ASSERT_TRUE(queue.post([&] { queued_ran = true; }));
    started.get_future().wait();

    queue.stop();
    // A post after stop returns false and its job never runs.
    EXPECT_FALSE(queue.post([&] { queued_ran = true; }));
    // The running command is held, so the thread cannot have ended yet.
    EXPECT_FALSE(queue.wait_until_stopped(20ms));
    EXPECT_FALSE(first_done.load());

    release.set_value();
    EXPECT_TRUE(queue.wait_until_stopped(60s));
    EXPECT_TRUE(first_done.load());
    // The job queued before stop was dropped; it did not run after the first one ended.
    EXPECT_FALSE(queued_ran.load());
}

// Only carried_out jobs survive stop, in posting order. The dropped read is skipped even though it
// was queued between them.
TEST(CommandQueue, StoppingStillCarriesOutTheJobsMarkedSoInTheirOrder) {
    core::CommandQueue queue;
    std::promise<void> started;
    std::promise<void> release;
    std::mutex mutex;
    std::vector<std::string> ran;
    auto note = [&](std::string name) {
        return [&, name] {
            std::lock_guard lock(mutex);
            ran.push_back(name);
        };
    };
    ASSERT_TRUE(queue.post([&] {
        started.set_value();
        release.get_future().wait();
        note("running")();
    }));
    using core::WhenStopped;
    ASSERT_TRUE(queue.post(note("write 1"), WhenStopped::carried_out));
    ASSERT_TRUE(queue.post(note("read"), WhenStopped::dropped));
    ASSERT_TRUE(queue.post(note("write 2"), WhenStopped::carried_out));
    ASSERT_TRUE(queue.post(note("write 3"), WhenStopped::carried_out));
    started.get_future().wait();

    queue.stop();
    // Once stop has been called, even a carried_out job is refused.
    EXPECT_FALSE(queue.post(note("late write"), WhenStopped::carried_out));
    EXPECT_FALSE(queue.wait_until_stopped(20ms));
    release.set_value();
    EXPECT_TRUE(queue.wait_until_stopped(60s));
    EXPECT_EQ(ran, (std::vector<std::string>{"running", "write 1", "write 2", "write 3"}));
}

TEST(CommandQueue, DroppedCommandsReleaseWhatTheyHeld) {
    auto held = std::make_shared<int>(7);
    std::weak_ptr<int> watch = held;
    core::CommandQueue queue;
    std::promise<void> release;
    auto released = release.get_future().share();
    ASSERT_TRUE(queue.post([released] { released.wait(); }));
    // The queued lambda owns the only reference to held. Dropping it at stop must destroy the int
    // while the first job is still blocked.
    ASSERT_TRUE(queue.post([held = std::move(held)] {}));
    queue.stop();
    // A dropped call's reply goes with it, so nobody waits for an answer that will not come.
    EXPECT_TRUE(watch.expired());
    release.set_value();
    EXPECT_TRUE(queue.wait_until_stopped(60s));
}

} // namespace
