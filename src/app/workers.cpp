/*
 * Hands command jobs to the two lanes and the task pool, and routes jobs back to the GUI thread,
 * either queued or blocking. wind_down runs once and does the steps in order. It raises quitting_
 * so queued answers stop, stops the lanes, and polls both lanes in short steps until they end or
 * their quit times pass, raising ending_tools_ along the way. Last, it waits for the pool.
 */
#include "app/workers.h"

#include <QCoreApplication>
#include <QThread>

#include <future>

namespace app {

Workers::Workers(QuitTimes quit_times) : quit_times_(quit_times) {}

Workers::~Workers() {
    wind_down();
}

core::CommandRunners Workers::runners() {
    // The network tasks from the runners go to tasks_, which wind_down waits for last.
    return lanes_.runners([this](std::function<void()> job) { tasks_.start(std::move(job)); });
}

void Workers::on_gui_thread(std::function<void()> job) {
    if (QThread::currentThread() == answers_.thread()) {
        job();
        return;
    }
    if (quitting_) {
        return;
    }
    // The job is queued on answers_ and runs when the GUI event loop next handles events. If that
    // loop has ended, it never runs.
    QMetaObject::invokeMethod(&answers_, std::move(job), Qt::QueuedConnection);
}

void Workers::call_on_gui_thread(const std::function<void()>& job) {
    if (QThread::currentThread() == gui_calls_.thread()) {
        job();
        return;
    }
    // Capturing job and done by reference holds only because this frame blocks on the future until
    // the job has set it.
    std::promise<void> done;
    QMetaObject::invokeMethod(
        &gui_calls_,
        [&job, &done] {
            job();
            done.set_value();
        },
        Qt::QueuedConnection);
    done.get_future().wait();
}

bool Workers::wind_down() {
    // A repeated call, such as the destructor's after an explicit one, returns the first outcome
    // unchanged.
    if (wound_down_) {
        return *wound_down_;
    }
    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    quitting_ = true;
    lanes_.stop();

    const auto step = std::chrono::milliseconds(5);
    bool data_files_done = false;
    bool processes_done = false;
    // With the default times, ending_tools_ rises at 4000 ms, processes are given up at 5000 ms
    // and data files at 10000 ms. Each pass waits up to 5 ms on each lane.
    while (true) {
        data_files_done = data_files_done || lanes_.wait_until_data_files_done(step);
        processes_done = processes_done || lanes_.wait_until_processes_done(step);
        if (data_files_done && processes_done) {
            break;
        }
        const auto waited = Clock::now() - start;
        if (waited >= quit_times_.running_command) {
            ending_tools_ = true;
        }
        const bool processes_given_up =
            waited >= quit_times_.running_command + quit_times_.after_ending_tools;
        const bool data_files_given_up = waited >= quit_times_.data_file_writes;
        if ((processes_done || processes_given_up) && (data_files_done || data_files_given_up)) {
            break;
        }
        // The running command may be waiting for the GUI thread, whose event loop has ended.
        QCoreApplication::sendPostedEvents(&gui_calls_, QEvent::MetaCall);
    }
    // Runs after the lanes, within the tasks time given in milliseconds; a timeout makes the
    // result false.
    const bool tasks_done = tasks_.waitForDone(static_cast<int>(quit_times_.tasks.count()));
    wound_down_ = data_files_done && processes_done && tasks_done;
    return *wound_down_;
}

} // namespace app
