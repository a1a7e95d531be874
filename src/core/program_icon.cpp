/*
 * Returns, as a PNG data URL, the icon the Windows shell associates with a file, by running a
 * PowerShell script that extracts the icon and prints it in Base64.
 */
#include "core/program_icon.h"

#include "core/powershell.h"
#include "core/system_tools.h"

namespace core {

std::string program_icon_script(std::string_view path) {
    // The path is escaped so that it stays literal inside the single-quoted string. The script
    // exits with 1 when no icon can be extracted.
    return "Add-Type -AssemblyName System.Drawing; $icon = "
           "[System.Drawing.Icon]::ExtractAssociatedIcon('" +
           escape_single_quotes(path) +
           "'); if ($icon -eq $null) { exit 1 }; $bmp = $icon.ToBitmap(); $ms = New-Object "
           "System.IO.MemoryStream; $bmp.Save($ms, [System.Drawing.Imaging.ImageFormat]::Png); "
           "[Convert]::ToBase64String($ms.ToArray())";
}

CommandResult get_program_icon_command(const Context& context, const ArgReader& arguments) {
    auto path = arguments.text("path");
    if (!path) {
        return std::unexpected(path.error());
    }
    auto ran = run_tool(context, "powershell", powershell_arguments(program_icon_script(*path)));
    if (!ran) {
        return std::unexpected(tool_error_text(ran.error(), "powershell"));
    }
    if (ran->exit_code != 0) {
        // A non-zero exit gives the trimmed error output as the message.
        return std::unexpected(output_text(context, ran->err));
    }
    std::string base64 = output_text(context, ran->out);
    // An exit of zero with no output still counts as having no icon.
    if (base64.empty()) {
        return std::unexpected(std::string("No icon available for this file"));
    }
    return Json("data:image/png;base64," + base64);
}

} // namespace core
