/*
 * Finds a call's command by exact name and packs argument reading, the body and the reply into one
 * job for the runner that its table entry names. The second overload runs both lanes' jobs at once
 * on the caller's thread and hands only task commands to the given runner.
 */
#include "core/dispatch.h"

#include <algorithm>

namespace core {

std::string command_not_found(std::string_view name) {
    return "Command " + std::string(name) + " not found";
}

bool invoke_handler(const Context& context, Invocation call, Reply reply,
                    const CommandRunners& runners) {
    auto commands = command_table();
    auto spec = std::ranges::find(commands, call.name, &CommandSpec::name);
    if (spec == commands.end()) {
        return false;
    }
    // The arguments are read inside the job, so an argument error is answered in its turn too.
    auto job = [&context, body = spec->body, call = std::move(call), reply = std::move(reply)] {
        ArgReader arguments(call.name, call.arguments, call.bytes_payload);
        reply(body(context, arguments));
    };
    switch (spec->runs) {
    case Runs::files:
        // The two files kinds share one lane and differ only in whether a job still queued at quit
        // is dropped.
        runners.data_files(std::move(job), WhenStopped::dropped);
        break;
    case Runs::files_kept_at_quit:
        runners.data_files(std::move(job), WhenStopped::carried_out);
        break;
    case Runs::processes:
        runners.processes(std::move(job));
        break;
    case Runs::task:
        runners.task(std::move(job));
        break;
    }
    return true;
}

bool invoke_handler(const Context& context, Invocation call, Reply reply,
                    const TaskRunner& run_task) {
    // Jobs run at once here, so the quit rule passed with them has nothing to act on.
    CommandRunners runners{.data_files = [](std::function<void()> job, WhenStopped) { job(); },
                           .processes = [](std::function<void()> job) { job(); },
                           .task = run_task};
    return invoke_handler(context, std::move(call), std::move(reply), runners);
}

} // namespace core
