#pragma once
// The processes this host launched in this run, by id. The system gives an ended process's id to
// a later one; a close must never reach that unrelated program and its children.

#include <cstdint>
#include <mutex>
#include <unordered_map>

namespace core {

struct Context;

struct LaunchedProcesses {
    std::mutex mutex;
    std::unordered_map<std::uint32_t, std::uint64_t> creation_times;
};

// Notes when the process with this id, just launched, was created.
void remember_launched_process(const Context& context, std::uint32_t pid);

// True only for an id this host launched whose process now has another creation time: the id
// names another program. An id whose time cannot be read now is left to the usual checks.
bool names_another_process(const Context& context, std::uint32_t pid);

} // namespace core
