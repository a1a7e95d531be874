#include "core/launched_processes.h"

#include "core/context.h"

#include <optional>

namespace core {

void remember_launched_process(const Context& context, std::uint32_t pid) {
    auto created = context.ops.processes.creation_time(pid);
    std::lock_guard lock(context.launched->mutex);
    if (created) {
        context.launched->creation_times[pid] = *created;
    } else {
        // Already gone: whatever has the id later is not this launch.
        context.launched->creation_times.erase(pid);
    }
}

bool names_another_process(const Context& context, std::uint32_t pid) {
    std::optional<std::uint64_t> launched;
    {
        std::lock_guard lock(context.launched->mutex);
        auto found = context.launched->creation_times.find(pid);
        if (found != context.launched->creation_times.end()) {
            launched = found->second;
        }
    }
    if (!launched) {
        return false;
    }
    auto now = context.ops.processes.creation_time(pid);
    return now && *now != *launched;
}

} // namespace core
