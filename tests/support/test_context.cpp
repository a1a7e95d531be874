/*
 * Builds a core::Context on the native platform operations with the roaming folder, the clock and
 * sleeping replaced, so tests write under their own folder, stamp every line alike and never wait.
 */
#include "support/test_context.h"

namespace testing_support {

std::tm fixed_local_time() {
    std::tm time{};
    // tm_year counts from 1900 and tm_mon from zero.
    time.tm_year = 2026 - 1900;
    time.tm_mon = 2;
    time.tm_mday = 4;
    time.tm_hour = 5;
    time.tm_min = 6;
    time.tm_sec = 7;
    return time;
}

core::Context make_test_context(const std::filesystem::path& roaming_dir) {
    core::Context context{.ops = platform::make_platform_ops(), .launch_args = {}};
    context.ops.system.roaming_data_dir =
        [roaming_dir]() -> std::expected<std::filesystem::path, std::string> {
        return roaming_dir;
    };
    context.ops.system.local_time_now = fixed_local_time;
    context.ops.system.sleep = [](std::chrono::milliseconds) {};
    return context;
}

} // namespace testing_support
