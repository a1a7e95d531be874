#include "platform/desktop.h"

namespace platform {

DesktopOps native_desktop_ops() {
    return DesktopOps{};
}

} // namespace platform
