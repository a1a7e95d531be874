#pragma once
// Conversions between the UTF-8 text the host works in and the UTF-16 the Windows interfaces
// take and give.

#include <string>
#include <string_view>

namespace text::utf16 {

// UTF-16 units to UTF-8; each unpaired surrogate becomes U+FFFD.
std::string to_utf8_lossy(std::u16string_view units);

// Valid UTF-8 to UTF-16 units; invalid sequences become U+FFFD.
std::u16string from_utf8(std::string_view utf8);

} // namespace text::utf16
