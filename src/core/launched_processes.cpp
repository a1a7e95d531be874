#include "core/launched_processes.h"

#include "core/context.h"

namespace core {

void remember_launched_process(const Context& context, std::uint32_t pid) {
    auto created = context.ops.processes.creation_time(pid);
    std::lock_guard lock(context.launched->mutex);
    if (created) {
        context.launched->creation_times[pid] = *created;
    } else if (created.error() == platform::NoCreationTime::no_process) {
        // Ended already: whatever has the id later is not this launch, and never will be.
        context.launched->creation_times[pid] = std::nullopt;
    } else {
        // Running, but its time is not told: nothing to tell it from a later process by.
        context.launched->creation_times.erase(pid);
    }
}

bool launched_process_has_ended(const Context& context, std::uint32_t pid) {
    std::optional<std::uint64_t> launched;
    {
        std::lock_guard lock(context.launched->mutex);
        auto found = context.launched->creation_times.find(pid);
        if (found == context.launched->creation_times.end()) {
            return false;
        }
        if (!found->second) {
            return true;
        }
        launched = found->second;
    }
    auto now = context.ops.processes.creation_time(pid);
    if (!now) {
        return now.error() == platform::NoCreationTime::no_process;
    }
    return *now != *launched;
}

} // namespace core
