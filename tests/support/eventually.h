#pragma once

#include <chrono>
#include <thread>

namespace testing_support {

// Waits for something done in its own time (by another thread or process) to hold. The bound is
// generous, reached only when the awaited thing never comes; the tests never assert how long.
template <typename Condition>
bool eventually(Condition condition,
                std::chrono::milliseconds bound = std::chrono::milliseconds(60'000)) {
    const auto deadline = std::chrono::steady_clock::now() + bound;
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

} // namespace testing_support
