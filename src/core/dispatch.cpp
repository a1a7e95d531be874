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
    const TaskRunner& run = spec->runs == Runs::in_order ? runners.in_order : runners.task;
    run([&context, body = spec->body, call = std::move(call), reply = std::move(reply)] {
        ArgReader arguments(call.name, call.arguments, call.bytes_payload);
        reply(body(context, arguments));
    });
    return true;
}

bool invoke_handler(const Context& context, Invocation call, Reply reply,
                    const TaskRunner& run_task) {
    CommandRunners runners{.in_order = [](std::function<void()> job) { job(); }, .task = run_task};
    return invoke_handler(context, std::move(call), std::move(reply), runners);
}

} // namespace core
