#include "platform/platform.h"

namespace platform {

PlatformOps make_platform_ops() {
    return PlatformOps{
        .system = native_system_ops(),
        .files = native_file_ops(),
        .processes = native_process_ops(),
        .startup = native_startup_ops(),
        .desktop = native_desktop_ops(),
        // The desktop shell is not built for Windows yet; its single-instance guard has no
        // Windows operations to use.
        .instance = {},
    };
}

} // namespace platform
