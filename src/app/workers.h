#pragma once
// The threads the page's commands run on, away from the GUI thread: the command thread for the
// ordinary commands, one after another in call order, and a pool for the network tasks. Their
// answers, and what they need done on the GUI thread, come back through the event loop.

#include "core/command_queue.h"
#include "core/dispatch.h"

#include <QObject>
#include <QThreadPool>

#include <atomic>
#include <functional>

namespace app {

class Workers {
  public:
    // Create it on the GUI thread, while the application object exists.
    Workers();
    // Winds down if that has not happened yet.
    ~Workers();
    Workers(const Workers&) = delete;
    Workers& operator=(const Workers&) = delete;

    core::CommandRunners runners();

    // From any thread: job runs on the GUI thread, at once when called there, else through the
    // event loop. Once winding down has begun, jobs from other threads are dropped, so nothing
    // reaches objects that are about to go.
    void on_gui_thread(std::function<void()> job);

    // From a worker: runs job on the GUI thread and waits for it to end. The command thread uses
    // it for what Qt allows only there, without letting a later command overtake it.
    void call_on_gui_thread(const std::function<void()>& job);

    // Raised by wind_down(); the network requests watch it.
    const std::atomic<bool>& quitting() const { return quitting_; }

    // Once the event loop has ended: abandons the network requests, drops the commands not yet
    // started, and waits for the running command and the tasks to end. Meanwhile it still
    // serves the command thread's calls into the GUI thread.
    void wind_down();

  private:
    core::CommandQueue commands_;
    QThreadPool tasks_;
    std::atomic<bool> quitting_{false};
    // Posted answers wait here; those still waiting when the loop ends are never delivered.
    QObject answers_;
    QObject gui_calls_;
};

} // namespace app
