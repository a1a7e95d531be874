#pragma once
// The host's icon script: PowerShell asks the shell for the icon of a file and prints it as PNG
// in Base64. The stand-in answers with one generic program icon for every existing file.

#include <optional>
#include <string>
#include <string_view>

namespace standins {

// The file path the script asks about, when the script is exactly the host's icon script around
// one single-quoted string; otherwise nothing.
std::optional<std::string> icon_script_path(std::string_view script);

// A 32 by 32 PNG of a generic program window, in Base64.
std::string_view generic_program_icon_base64();

} // namespace standins
