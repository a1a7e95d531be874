/*
 * Runs jobs on one worker thread that drains a deque under a mutex. post, stop and run share the
 * stopping_ and finished_ flags and one condition variable that wakes both the worker and
 * wait_until_stopped.
 */
#include "core/command_queue.h"

namespace core {

// The thread starts in the member initialiser, and thread_ is declared last, so the mutex, queue
// and flags exist before run() touches them.
CommandQueue::CommandQueue() : thread_([this] { run(); }) {}

CommandQueue::~CommandQueue() {
    stop();
    thread_.join();
}

bool CommandQueue::post(Job job, WhenStopped when_stopped) {
    {
        std::lock_guard lock(mutex_);
        if (stopping_) {
            return false;
        }
        jobs_.push_back({std::move(job), when_stopped});
    }
    changed_.notify_all();
    return true;
}

void CommandQueue::stop() {
    std::deque<Queued> dropped;
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        std::deque<Queued> kept;
        for (auto& queued : jobs_) {
            (queued.when_stopped == WhenStopped::carried_out ? kept : dropped)
                .push_back(std::move(queued));
        }
        jobs_.swap(kept);
    }
    changed_.notify_all();
    // A dropped job's captures (a reply among them) go away here, outside the lock.
}

bool CommandQueue::wait_until_stopped(std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, timeout, [this] { return finished_; });
}

void CommandQueue::run() {
    std::unique_lock lock(mutex_);
    while (true) {
        changed_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
        // Once stopping, the worker first drains the jobs kept to be carried out, and leaves only
        // when the queue is empty.
        if (jobs_.empty()) {
            break;
        }
        Job job = std::move(jobs_.front().job);
        jobs_.pop_front();
        // The lock is released while a job runs, so post and stop never wait for it.
        lock.unlock();
        job();
        // Destroying the job here releases its captures outside the lock.
        job = nullptr;
        lock.lock();
    }
    finished_ = true;
    lock.unlock();
    changed_.notify_all();
}

} // namespace core
