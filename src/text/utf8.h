#pragma once
// UTF-8 helpers shared by every command that reads child output, files or page text.

#include <string>
#include <string_view>

namespace text {

// True for the characters with the Unicode White_Space property.
bool is_white_space(char32_t c);

bool is_valid_utf8(std::string_view bytes);

// Reads bytes as UTF-8, replacing each invalid sequence by U+FFFD.
std::string utf8_lossy(std::string_view bytes);

// Removes white space at both ends of valid UTF-8 text.
std::string trim(std::string_view utf8);

// Decodes one code point of valid UTF-8 at position, advancing it.
char32_t next_code_point(std::string_view utf8, std::size_t& position);

void append_utf8(std::string& out, char32_t c);

} // namespace text
