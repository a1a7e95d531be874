#pragma once

#include "core/dispatch.h"

#include <string>
#include <string_view>

namespace core {

// The PowerShell script that prints, in Base64, the PNG of the icon the shell shows for a file.
std::string program_icon_script(std::string_view path);

CommandResult get_program_icon_command(const Context& context, const ArgReader& arguments);

} // namespace core
