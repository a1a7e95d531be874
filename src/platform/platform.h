#pragma once
// The one record of operating-system operations. Core code reaches the OS only through it, so
// that the same logic runs on Windows, on the Linux stand-ins, and against fakes in tests.

#include "desktop.h"
#include "files.h"
#include "instance.h"
#include "processes.h"
#include "startup.h"
#include "system.h"

namespace platform {

struct PlatformOps {
    SystemOps system;
    FileOps files;
    ProcessOps processes;
    StartupOps startup;
    DesktopOps desktop;
    InstanceOps instance;
};

// Fills the record for the system the program was built for (posix/ or windows/).
PlatformOps make_platform_ops();

} // namespace platform
