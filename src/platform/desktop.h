#pragma once

#include <functional>

namespace platform {

// Desktop integration: the clipboard's file list and opening a web address.
struct DesktopOps {};

DesktopOps native_desktop_ops();

} // namespace platform
