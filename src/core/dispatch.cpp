#include "core/dispatch.h"

#include <algorithm>

namespace core {

std::string command_not_found(std::string_view name) {
    return "Command " + std::string(name) + " not found";
}

bool invoke_handler(const Context& context, Invocation call, Reply reply,
                    const TaskRunner& run_task) {
    auto commands = command_table();
    auto spec = std::ranges::find(commands, call.name, &CommandSpec::name);
    if (spec == commands.end()) {
        return false;
    }
    if (spec->runs == Runs::main_thread) {
        ArgReader arguments(call.name, call.arguments, call.bytes_payload);
        reply(spec->body(context, arguments));
        return true;
    }
    run_task([&context, body = spec->body, call = std::move(call), reply = std::move(reply)] {
        ArgReader arguments(call.name, call.arguments, call.bytes_payload);
        reply(body(context, arguments));
    });
    return true;
}

} // namespace core
