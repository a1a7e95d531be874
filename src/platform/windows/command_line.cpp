#include "platform/windows/command_line.h"

namespace platform::windows {

void append_argument(std::wstring& command_line, std::wstring_view argument) {
    bool quote = argument.empty() || argument.find_first_of(L" \t") != std::wstring_view::npos;
    if (quote) {
        command_line += L'"';
    }
    std::size_t backslashes = 0;
    for (wchar_t c : argument) {
        if (c == L'\\') {
            ++backslashes;
        } else {
            if (c == L'"') {
                command_line.append(backslashes + 1, L'\\');
            }
            backslashes = 0;
        }
        command_line += c;
    }
    if (quote) {
        command_line.append(backslashes, L'\\');
        command_line += L'"';
    }
}

std::wstring build_command_line(std::wstring_view program,
                                std::span<const std::wstring> arguments) {
    std::wstring command_line;
    command_line += L'"';
    command_line += program;
    command_line += L'"';
    for (const auto& argument : arguments) {
        command_line += L' ';
        append_argument(command_line, argument);
    }
    return command_line;
}

} // namespace platform::windows
