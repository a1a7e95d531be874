#pragma once
// The text CreateProcessW hands a child, made so that the C runtime's and CommandLineToArgvW's
// splitting give back each argument exactly.

#include <span>
#include <string>

namespace platform::windows {

// One argument: left bare unless it is empty or holds a blank or a tab; a quotation mark is
// escaped with a backslash, and the backslashes before it (or before the closing mark) are
// doubled.
void append_argument(std::wstring& command_line, std::wstring_view argument);

// The program path always in quotation marks (the first word follows simpler rules that know
// no escapes, and a path cannot hold a quotation mark), then each argument after one blank.
std::wstring build_command_line(std::wstring_view program, std::span<const std::wstring> arguments);

} // namespace platform::windows
