#pragma once
// Texts cross the Win32 boundary as UTF-16; the rest of the program speaks UTF-8.

#include <string>
#include <string_view>

namespace platform::windows {

// Invalid UTF-8 sequences become U+FFFD.
std::wstring wide_from_utf8(std::string_view utf8);

// Unpaired surrogates become U+FFFD.
std::string utf8_from_wide(std::wstring_view wide);

} // namespace platform::windows
