#include "platform/windows/wide_text.h"

#include "text/utf16.h"

namespace platform::windows {

// wchar_t is a UTF-16 unit on Windows; the conversions themselves are shared with core.

std::wstring wide_from_utf8(std::string_view utf8) {
    std::u16string units = text::utf16::from_utf8(utf8);
    return std::wstring(units.begin(), units.end());
}

std::string utf8_from_wide(std::wstring_view wide) {
    return text::utf16::to_utf8_lossy(std::u16string(wide.begin(), wide.end()));
}

} // namespace platform::windows
