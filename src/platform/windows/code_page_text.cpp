#include "platform/windows/code_page_text.h"

#include "platform/windows/wide_text.h"

#include "core/text.h"

#include <windows.h>

#include <algorithm>
#include <climits>

namespace platform::windows {

std::string utf8_from_code_page(std::string_view bytes, unsigned code_page) {
    if (bytes.empty()) {
        return {};
    }
    // Tool outputs stay far below the interface's int limit; beyond it the rest is cut off
    // rather than wrapping the length round.
    int length = static_cast<int>(std::min<std::size_t>(bytes.size(), INT_MAX));
    int units = MultiByteToWideChar(code_page, 0, bytes.data(), length, nullptr, 0);
    if (units <= 0) {
        // A code page the system cannot decode: reading UTF-8 at least keeps ASCII text.
        return core::text::utf8_lossy(bytes);
    }
    std::wstring wide(static_cast<std::size_t>(units), L'\0');
    MultiByteToWideChar(code_page, 0, bytes.data(), length, wide.data(), units);
    return utf8_from_wide(wide);
}

} // namespace platform::windows
