#pragma once
// The threads the page's commands run on, away from the GUI thread: the two command lanes (the
// data-file commands on one, the commands that start child processes on the other, each in call
// order) and a pool for the network tasks. Their answers, and what they need done on the GUI
// thread, come back through the event loop.

#include "core/command_lanes.h"
#include "core/dispatch.h"

#include <QObject>
#include <QThreadPool>

#include <atomic>
#include <chrono>
#include <functional>
#include <optional>

namespace app {

// How long quitting waits for the commands that are still running.
struct QuitTimes {
    // The running process command may finish: a close that has just begun its pause still does.
    std::chrono::milliseconds running_command{4000};
    // Then the tools it waits for are ended, and its answer to that is waited for this long.
    std::chrono::milliseconds after_ending_tools{1000};
    // The page's writes (saves, log lines, exports) normally take milliseconds; only a file
    // system that hangs reaches this.
    std::chrono::milliseconds data_file_writes{10000};
    // The network requests end within about a second once abandoned.
    std::chrono::milliseconds tasks{3000};
};

class Workers {
  public:
    // Create it on the GUI thread, while the application object exists.
    explicit Workers(QuitTimes quit_times = {});
    // Winds down if that has not happened yet.
    ~Workers();
    Workers(const Workers&) = delete;
    Workers& operator=(const Workers&) = delete;

    core::CommandRunners runners();

    // From any thread: job runs on the GUI thread, at once when called there, else through the
    // event loop. Once winding down has begun, jobs from other threads are dropped, so nothing
    // reaches objects that are about to go.
    void on_gui_thread(std::function<void()> job);

    // From a worker: runs job on the GUI thread and waits for it to end. The process lane uses
    // it for what Qt allows only there, without letting a later command overtake it.
    void call_on_gui_thread(const std::function<void()>& job);

    // Raised by wind_down(); the network requests watch it.
    const std::atomic<bool>& quitting() const { return quitting_; }
    // Raised by wind_down() once the running process command has had its time; the system tools
    // watch it.
    const std::atomic<bool>& ending_tools() const { return ending_tools_; }

    // Once the event loop has ended: abandons the network requests, drops the commands not yet
    // started except the page's data-file writes, which still run in their order, and waits for
    // what runs, within the quit times: the running process command first gets its time, then
    // the tools it waits for are ended. Meanwhile it still serves the process lane's calls into
    // the GUI thread. True when every command and task has ended; false when one still holds its
    // thread (a launch waiting on an elevation prompt, a tool that would not end): the process
    // must then end without waiting for it, and this object must never be destroyed.
    bool wind_down();

  private:
    QuitTimes quit_times_;
    core::CommandLanes lanes_;
    QThreadPool tasks_;
    std::atomic<bool> quitting_{false};
    std::atomic<bool> ending_tools_{false};
    std::optional<bool> wound_down_;
    // Posted answers wait here; those still waiting when the loop ends are never delivered.
    QObject answers_;
    QObject gui_calls_;
};

} // namespace app
