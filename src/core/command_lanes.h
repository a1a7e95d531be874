#pragma once
// The two ordered lanes of the page's commands. The data-file commands run on one, in call
// order, and never wait for a program or a system tool, so a save is written at once whatever a
// launch or a close is waiting for. The commands that start child processes run on the other, in
// call order, each after every data-file command called before it, so a log line the page wrote
// before a launch stays before the launch's own.

#include "core/command_queue.h"
#include "core/dispatch.h"

#include <chrono>

namespace core {

class CommandLanes {
  public:
    using Job = CommandQueue::Job;

    CommandLanes() = default;
    CommandLanes(const CommandLanes&) = delete;
    CommandLanes& operator=(const CommandLanes&) = delete;

    // The runners that the dispatcher hands the page's calls to; tasks go to run_task.
    CommandRunners runners(TaskRunner run_task);

    void post_data_file(Job job, WhenStopped when_stopped);
    void post_process(Job job);

    // On quit: drops every process command that has not started, and every data-file command
    // that has not started unless it is carried out (the writes the page must not lose); those
    // still run, in their order. Returns at once.
    void stop();

    // After stop(): whether the lane has nothing left to do within the time-out.
    bool wait_until_data_files_done(std::chrono::milliseconds timeout);
    bool wait_until_processes_done(std::chrono::milliseconds timeout);

  private:
    // Destroyed after the data-file lane, whose thread may still hand it a command.
    CommandQueue processes_;
    CommandQueue data_files_;
};

} // namespace core
