#pragma once
// The thread the page's ordinary commands run on: one at a time, in the order of their calls,
// away from the thread that draws the window and serves the tray.

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace core {

class CommandQueue {
  public:
    using Job = std::function<void()>;

    // Starts the thread; it waits for jobs until stop().
    CommandQueue();
    // Stops and waits for the job that is running, if any.
    ~CommandQueue();
    CommandQueue(const CommandQueue&) = delete;
    CommandQueue& operator=(const CommandQueue&) = delete;

    // Queues a job behind those posted before it. False, with the job dropped, once stopped.
    bool post(Job job);

    // Drops the jobs that have not started and refuses new ones; the running job goes on to its
    // end. Returns at once.
    void stop();

    // After stop(): waits up to the time-out for the running job to end; true when the thread
    // has nothing left to do.
    bool wait_until_stopped(std::chrono::milliseconds timeout);

  private:
    void run();

    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Job> jobs_;
    bool stopping_ = false;
    bool finished_ = false;
    std::thread thread_;
};

} // namespace core
