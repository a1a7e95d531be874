#pragma once
// A thread that runs jobs one at a time, in the order they were posted, away from the thread
// that draws the window and serves the tray.

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace core {

// What stop() does with a job that has not started yet.
enum class WhenStopped { dropped, carried_out };

class CommandQueue {
  public:
    using Job = std::function<void()>;

    // Starts the thread; it waits for jobs until stop().
    CommandQueue();
    // Stops and waits for the job that is running, if any, and the jobs carried out after it.
    ~CommandQueue();
    CommandQueue(const CommandQueue&) = delete;
    CommandQueue& operator=(const CommandQueue&) = delete;

    // Queues a job behind those posted before it. False, with the job dropped, once stopped.
    bool post(Job job, WhenStopped when_stopped = WhenStopped::dropped);

    // Refuses new jobs and drops those that have not started, except the ones to be carried out;
    // the running job goes on to its end, and those carried out follow it in their order.
    // Returns at once.
    void stop();

    // After stop(): waits up to the time-out for the running job and those carried out to end;
    // true when the thread has nothing left to do.
    bool wait_until_stopped(std::chrono::milliseconds timeout);

  private:
    void run();

    std::mutex mutex_;
    std::condition_variable changed_;
    struct Queued {
        Job job;
        WhenStopped when_stopped;
    };
    std::deque<Queued> jobs_;
    bool stopping_ = false;
    bool finished_ = false;
    std::thread thread_;
};

} // namespace core
