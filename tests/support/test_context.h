#pragma once

#include "core/context.h"

#include <ctime>
#include <filesystem>

namespace testing_support {

// 2026-03-04 05:06:07 local time: every log line written by a test carries this stamp.
std::tm fixed_local_time();
inline constexpr const char* fixed_stamp = "[2026-03-04 05:06:07] ";

// The native platform operations with the roaming folder moved into a test folder, the clock
// fixed and sleeping recorded instead of done.
core::Context make_test_context(const std::filesystem::path& roaming_dir);

} // namespace testing_support
