#pragma once

#include "platform/platform.h"

#include <string>
#include <vector>

namespace core {

// What every command body may use. Owned by the desktop shell for the life of the process;
// asynchronous tasks keep a pointer to it.
struct Context {
    platform::PlatformOps ops;
    // This process's arguments, program path first, as the command line gave them.
    std::vector<std::string> launch_args;
};

} // namespace core
