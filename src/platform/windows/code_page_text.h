#pragma once
// Text in one of the system's code pages, as the console tools write it into a pipe.

#include <string>
#include <string_view>

namespace platform::windows {

// The bytes read in the code page, as UTF-8; what the code page cannot decode becomes U+FFFD
// (or the code page's own default character, as the system decides). A code page the system
// does not know is read as UTF-8.
std::string utf8_from_code_page(std::string_view bytes, unsigned code_page);

} // namespace platform::windows
