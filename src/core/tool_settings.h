#pragma once
// How long the host waits for the system tools that only query, close or register (tasklist,
// taskkill, schtasks, the icon script); tests shorten the limit.

#include <atomic>
#include <chrono>

namespace core {

// Far longer than any of these tools takes when the system answers at all.
inline constexpr std::chrono::seconds tool_time_limit{30};

struct ToolSettings {
    // A tool still running after this long is ended with everything it started.
    std::chrono::milliseconds time_limit = tool_time_limit;
    // Once it is true (the application is quitting), a tool still running is ended the same way.
    // Null: tools end only by themselves or at the limit.
    const std::atomic<bool>* abandon = nullptr;
};

} // namespace core
