#pragma once

#include "core/dispatch.h"

#include <span>
#include <string>

namespace core {

// True when one argument, the program path included, is exactly "--autostart".
bool has_autostart_flag(std::span<const std::string> launch_args);

CommandResult get_launch_args_command(const Context& context, const ArgReader& arguments);

} // namespace core
