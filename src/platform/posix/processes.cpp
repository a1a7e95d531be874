#include "platform/processes.h"

namespace platform {

ProcessOps native_process_ops() { return ProcessOps{}; }

} // namespace platform
