#include "core/command_lanes.h"

namespace core {

CommandRunners CommandLanes::runners(TaskRunner run_task) {
    return {
        .data_files =
            [this](std::function<void()> job, WhenStopped when_stopped) {
                post_data_file(std::move(job), when_stopped);
            },
        .processes = [this](std::function<void()> job) { post_process(std::move(job)); },
        .task = std::move(run_task),
    };
}

void CommandLanes::post_data_file(Job job, WhenStopped when_stopped) {
    data_files_.post(std::move(job), when_stopped);
}

void CommandLanes::post_process(Job job) {
    // Its turn on the data-file lane only hands it on, so it takes its place behind the data-file
    // commands called before it without holding up those called after it.
    data_files_.post([this, job = std::move(job)]() mutable { processes_.post(std::move(job)); });
}

void CommandLanes::stop() {
    processes_.stop();
    data_files_.stop();
}

bool CommandLanes::wait_until_data_files_done(std::chrono::milliseconds timeout) {
    return data_files_.wait_until_stopped(timeout);
}

bool CommandLanes::wait_until_processes_done(std::chrono::milliseconds timeout) {
    return processes_.wait_until_stopped(timeout);
}

} // namespace core
