#pragma once
// The processes this host launched in this run, by id. The system gives an ended process's id to
// a later one; a close must never reach that unrelated program and its children.

#include <cstdint>
#include <mutex>
#include <optional>
#include <unordered_map>

namespace core {

struct Context;

struct LaunchedProcesses {
    std::mutex mutex;
    // The creation time of each launched process; none for one that had already ended when its
    // launch was noted.
    std::unordered_map<std::uint32_t, std::optional<std::uint64_t>> creation_times;
};

// Notes when the process with this id, just launched, was created, or that it has already ended.
void remember_launched_process(const Context& context, std::uint32_t pid);

// True only for an id this host launched whose process has ended: it had ended by the time its
// launch was noted, no process has the id now, or the one that has it was created at another
// time (another program). An id whose time cannot be read now is left to the usual checks.
bool launched_process_has_ended(const Context& context, std::uint32_t pid);

} // namespace core
