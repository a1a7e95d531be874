/*
 * Builds the one command-line string for a child: the program path wrapped in quotation marks,
 * then each argument after one blank, quoted by the shared core rules.
 */
#include "platform/windows/command_line.h"

#include "core/command_line_rules.h"

namespace platform::windows {

std::wstring build_command_line(std::wstring_view program,
                                std::span<const std::wstring> arguments) {
    std::wstring command_line;
    command_line += L'"';
    command_line += program;
    command_line += L'"';
    for (const auto& argument : arguments) {
        command_line += L' ';
        core::command_line::append_argument(command_line, std::wstring_view(argument));
    }
    return command_line;
}

} // namespace platform::windows
