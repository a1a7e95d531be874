#pragma once
// When to stop waiting for a system tool, shared by the POSIX and Windows ways of waiting.

#include "platform/processes.h"

#include <algorithm>
#include <chrono>
#include <optional>

namespace platform {

struct ToolWatch {
    using Clock = std::chrono::steady_clock;

    std::optional<Clock::time_point> deadline;
    const std::atomic<bool>* abandon = nullptr;

    explicit ToolWatch(const ToolWait& wait) : abandon(wait.abandon) {
        if (wait.time_limit) {
            deadline = Clock::now() + *wait.time_limit;
        }
    }

    // Whether the tool may be ended at all; a tool that is not gets waited for as before.
    bool limited() const { return deadline || abandon; }

    // Whether to end the tool now, and why.
    CutShort due() const {
        if (abandon && abandon->load()) {
            return CutShort::abandoned;
        }
        if (deadline && Clock::now() >= *deadline) {
            return CutShort::time_limit;
        }
        return CutShort::no;
    }

    // How long one wait may block before due() is asked again: until the deadline, and only
    // briefly while the abandon flag must be watched. None: for ever.
    std::optional<std::chrono::milliseconds> step() const {
        if (!limited()) {
            return std::nullopt;
        }
        auto step = std::chrono::milliseconds(abandon ? 50 : 60'000);
        if (deadline) {
            auto left = std::chrono::ceil<std::chrono::milliseconds>(*deadline - Clock::now());
            step = std::clamp(left, std::chrono::milliseconds(0), step);
        }
        return step;
    }
};

} // namespace platform
