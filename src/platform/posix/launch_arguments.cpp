/*
 * On POSIX, argv's bytes are returned unchanged.
 */
#include "platform/launch_arguments.h"

namespace platform {

std::vector<std::string> launch_arguments(int argc, char** argv) {
    return std::vector<std::string>(argv, argv + argc);
}

} // namespace platform
