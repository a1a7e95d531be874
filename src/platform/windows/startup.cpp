#include "platform/startup.h"

namespace platform {

StartupOps native_startup_ops() {
    return StartupOps{};
}

} // namespace platform
