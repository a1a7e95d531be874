#pragma once

#include "platform/system.h"

#include <expected>
#include <filesystem>

namespace platform::windows {

// The running process's own executable file (GetModuleFileNameW), or the system's error code.
std::expected<std::filesystem::path, OsCode> executable_path();

} // namespace platform::windows
