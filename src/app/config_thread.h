#pragma once

#include "core/packaged_config.h"

#include <expected>
#include <functional>
#include <string>

namespace app {

inline constexpr unsigned config_thread_stack_bytes = 8u * 1024 * 1024;

// Runs the build on a thread of its own with an 8 MiB stack and waits for it. The error is the
// text for a thread that could not be created.
std::expected<core::PackagedConfig, std::string>
build_config_on_own_thread(std::function<core::PackagedConfig()> build);

} // namespace app
