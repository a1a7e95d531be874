#include "app/workers.h"

#include <QCoreApplication>
#include <QThread>

#include <chrono>
#include <future>

namespace app {

Workers::Workers() = default;

Workers::~Workers() {
    wind_down();
}

core::CommandRunners Workers::runners() {
    return {
        .in_order = [this](std::function<void()> job) { commands_.post(std::move(job)); },
        .task = [this](std::function<void()> job) { tasks_.start(std::move(job)); },
    };
}

void Workers::on_gui_thread(std::function<void()> job) {
    if (QThread::currentThread() == answers_.thread()) {
        job();
        return;
    }
    if (quitting_) {
        return;
    }
    QMetaObject::invokeMethod(&answers_, std::move(job), Qt::QueuedConnection);
}

void Workers::call_on_gui_thread(const std::function<void()>& job) {
    if (QThread::currentThread() == gui_calls_.thread()) {
        job();
        return;
    }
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

void Workers::wind_down() {
    quitting_ = true;
    commands_.stop();
    // The running command may be waiting for the GUI thread, whose event loop has ended.
    while (!commands_.wait_until_stopped(std::chrono::milliseconds(10))) {
        QCoreApplication::sendPostedEvents(&gui_calls_, QEvent::MetaCall);
    }
    tasks_.waitForDone();
}

} // namespace app
