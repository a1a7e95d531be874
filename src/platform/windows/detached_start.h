#pragma once

#include "platform/system.h"

#include <expected>
#include <string>
#include <vector>

namespace platform::windows {

// Starts a tool plainly, as a user's double-click would: no creation flags, the host's own
// standard handles passed on, nothing captured and nothing waited for. The error is the start
// failure's code; a tool that cannot be found or passed gives ERROR_FILE_NOT_FOUND or
// ERROR_INVALID_PARAMETER.
std::expected<void, OsCode> start_detached(const std::string& tool,
                                           const std::vector<std::string>& arguments);

} // namespace platform::windows
