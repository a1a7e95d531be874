#pragma once
// The rules by which the Windows C runtime and CommandLineToArgvW split a command line into
// arguments, shared by the launch script (which must hand Start-Process items that split back
// into the user's tokens), the Windows child start and the powershell stand-in.

#include <string>
#include <string_view>
#include <vector>

namespace core::command_line {

// Appends one argument so that it splits back whole: left bare unless it is empty or holds a
// blank or a tab; a quotation mark is escaped with a backslash, and the backslashes before it
// (or before the closing mark) are doubled. The rules only look at ASCII characters, so UTF-8
// bytes and UTF-16 units are written alike.
template <typename Char>
void append_argument(std::basic_string<Char>& line, std::basic_string_view<Char> argument) {
    constexpr Char blank = ' ', tab = '\t', quote = '"', backslash = '\\';
    bool quoted = argument.empty() || argument.find(blank) != argument.npos ||
                  argument.find(tab) != argument.npos;
    if (quoted) {
        line += quote;
    }
    std::size_t backslashes = 0;
    for (Char c : argument) {
        if (c == backslash) {
            ++backslashes;
        } else {
            if (c == quote) {
                line.append(backslashes + 1, backslash);
            }
            backslashes = 0;
        }
        line += c;
    }
    if (quoted) {
        line.append(backslashes, backslash);
        line += quote;
    }
}

// One argument written by append_argument, on its own.
std::string quote_argument(std::string_view argument);

// Splits the arguments part of a command line (everything after the program name): blanks and
// tabs outside quotation marks separate arguments; 2n backslashes before a quotation mark give n
// backslashes and the mark opens or closes quoting; 2n+1 give n backslashes and a literal mark;
// other backslashes are literal; inside quotes a doubled mark gives one literal mark.
std::vector<std::string> split_arguments(std::string_view line);

} // namespace core::command_line
