/*
 * Gathers the Windows implementations of each operation group into the one PlatformOps table that
 * the rest of the program receives.
 */
#include "platform/platform.h"

namespace platform {

PlatformOps make_platform_ops() {
    return PlatformOps{
        .system = native_system_ops(),
        .files = native_file_ops(),
        .processes = native_process_ops(),
        .startup = native_startup_ops(),
        .desktop = native_desktop_ops(),
        .instance = native_instance_ops(),
    };
}

} // namespace platform
