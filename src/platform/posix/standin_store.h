#pragma once
// Where the stand-ins for the Windows registry and task scheduler keep their state: small
// per-user files under $XDG_CONFIG_HOME (by default ~/.config), outside the application data
// folder, so that removing the application's data leaves the start-up entries alone, as on
// Windows.

#include "platform/system.h"

#include <expected>
#include <filesystem>

namespace platform::standins {

// The stand-ins' folder, created when missing.
std::expected<std::filesystem::path, OsCode> state_folder();

// The file that holds the current user's registry keys made by the Run-key stand-in.
inline constexpr const char* run_key_file = "run-key.json";
// The file that holds the scheduled tasks made by the schtasks stand-in.
inline constexpr const char* tasks_file = "scheduled-tasks.json";

} // namespace platform::standins
