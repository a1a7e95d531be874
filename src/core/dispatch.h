#pragma once
// The page's own commands: matching a call's name, reading its arguments and answering it, one
// at a time in call order on one of two lanes or, for the network commands, in a task.

#include "core/args.h"
#include "core/command_queue.h"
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

// Runs a job on an ordered lane, saying what becomes of it when it is still queued at quit.
using LaneRunner = std::function<void(std::function<void()>, WhenStopped)>;

enum class Runs {
    // One at a time in call order on the data-file lane, which never waits for a child process:
    // the data-file commands, and what waits on nothing at all. Dropped when still queued at quit.
    files,
    // The same lane, but still carried out when queued at quit: the writes the page must not lose.
    files_kept_at_quit,
    // One at a time in call order on the process lane, each after the files commands called
    // before it: the commands that start programs or system tools, or need the GUI thread.
    processes,
    // Started at once, beside anything else.
    task,
};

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
    LaneRunner data_files;
    // The process lane; it keeps each job behind the data-file jobs given before it.
    TaskRunner processes;
    TaskRunner task;
};

// Gives false, without touching the call, when the name matches no command exactly; the caller
// then answers "Command {} not found". Otherwise the call is handed to its runner, whose job
// reads the arguments, runs the body and answers through reply.
bool invoke_handler(const Context& context, Invocation call, Reply reply,
                    const CommandRunners& runners);

// The same, with the commands of both lanes run on the caller's thread before this returns.
bool invoke_handler(const Context& context, Invocation call, Reply reply,
                    const TaskRunner& run_task);

std::string command_not_found(std::string_view name);

} // namespace core
