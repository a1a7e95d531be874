#pragma once

#include "platform/desktop.h"

#include <optional>

namespace platform::windows {

// The running executable's icon resource 32512 at the system's large-icon size, as RGBA rows
// from the top; nothing when the resource is missing, monochrome or cannot be read.
std::optional<RgbaImage> load_default_window_icon();

} // namespace platform::windows
