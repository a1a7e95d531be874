#pragma once
// The page's own commands: matching a call's name, reading its arguments and answering it, one
// at a time in call order or, for the network commands, in a task.

#include "core/args.h"
#include "core/context.h"
#include "core/json.h"

#include <expected>
#include <functional>
#include <span>
#include <string>
#include <string_view>

namespace core {

using CommandResult = std::expected<Json, std::string>;

// Answers one call exactly once, with a JSON value or a command error text.
using Reply = std::function<void(CommandResult)>;

// Starts work in the background without waiting for it.
using TaskRunner = std::function<void(std::function<void()>)>;

// in_order: one at a time, in the order of the calls, never beside another in_order command;
// task: started at once, beside anything else.
enum class Runs { in_order, task };

struct CommandSpec {
    std::string_view name;
    Runs runs;
    CommandResult (*body)(const Context&, const ArgReader&);
};

struct Invocation {
    std::string name;
    Json arguments;
    bool bytes_payload = false;
};

// The commands the host offers the page.
std::span<const CommandSpec> command_table();

struct CommandRunners {
    // Runs its jobs one at a time in the order they were given (the command thread).
    TaskRunner in_order;
    TaskRunner task;
};

// Gives false, without touching the call, when the name matches no command exactly; the caller
// then answers "Command {} not found". Otherwise the call is handed to its runner, whose job
// reads the arguments, runs the body and answers through reply.
bool invoke_handler(const Context& context, Invocation call, Reply reply,
                    const CommandRunners& runners);

// The same, with the in_order commands run on the caller's thread before this returns.
bool invoke_handler(const Context& context, Invocation call, Reply reply,
                    const TaskRunner& run_task);

std::string command_not_found(std::string_view name);

} // namespace core
