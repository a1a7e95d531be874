#pragma once

#include "standins/launch_script.h"

#include <expected>
#include <string>
#include <sys/types.h>

namespace standins {

// Starts the call's program in a session of its own, with its standard streams on /dev/null, so
// that it outlives the stand-in and never holds the host's output pipes open. Gives the new
// process's id, or the error text PowerShell would print.
std::expected<pid_t, std::string> start_detached(const StartProcessCall& call);

} // namespace standins
