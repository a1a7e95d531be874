/*
 * Reports whether the launch arguments contain the autostart flag, and gives the page the
 * context's launch arguments as JSON.
 */
#include "core/launch_args.h"

#include <algorithm>

namespace core {

bool has_autostart_flag(std::span<const std::string> launch_args) {
    return std::ranges::find(launch_args, "--autostart") != launch_args.end();
}

CommandResult get_launch_args_command(const Context& context, const ArgReader&) {
    return Json(context.launch_args);
}

} // namespace core
