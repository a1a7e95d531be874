#pragma once

#include <functional>

namespace platform {

// Start-up entry operations: the running executable's path and the per-user Run key.
struct StartupOps {};

StartupOps native_startup_ops();

} // namespace platform
