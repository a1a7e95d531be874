#pragma once
// The text CreateProcessW hands a child, made so that the C runtime's and CommandLineToArgvW's
// splitting give back each argument exactly.

#include <span>
#include <string>

namespace platform::windows {

// The program path always in quotation marks (the first word follows simpler rules that know
// no escapes, and a path cannot hold a quotation mark), then each argument after one blank,
// quoted by the rules in core/command_line_rules.h.
std::wstring build_command_line(std::wstring_view program, std::span<const std::wstring> arguments);

} // namespace platform::windows
