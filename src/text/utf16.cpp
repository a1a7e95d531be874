/*
 * Converts between UTF-16 code units and UTF-8 by pairing or splitting surrogates, and relies on
 * the UTF-8 helpers to encode, decode and repair bad input.
 */
#include "text/utf16.h"

#include "text/utf8.h"

namespace text::utf16 {

std::string to_utf8_lossy(std::u16string_view units) {
    std::string out;
    out.reserve(units.size());
    for (std::size_t i = 0; i < units.size(); ++i) {
        char32_t unit = units[i];
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 &&
            units[i + 1] <= 0xDFFF) {
            // For D83D DE00: 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
            text::append_utf8(out, 0x10000 + ((unit - 0xD800) << 10) + (units[i + 1] - 0xDC00));
            ++i;
        } else if (unit >= 0xD800 && unit <= 0xDFFF) {
            text::append_utf8(out, 0xFFFD);
        } else {
            text::append_utf8(out, unit);
        }
    }
    return out;
}

std::u16string from_utf8(std::string_view utf8) {
    // Repairing the input first meets next_code_point's need for valid UTF-8.
    std::string valid = text::utf8_lossy(utf8);
    std::u16string out;
    out.reserve(valid.size());
    for (std::size_t position = 0; position < valid.size();) {
        char32_t c = text::next_code_point(valid, position);
        if (c >= 0x10000) {
            c -= 0x10000;
            // 0x1F600 becomes 0xF600, which splits into 0x3D and 0x200, giving D83D DE00.
            out += static_cast<char16_t>(0xD800 + (c >> 10));
            out += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
        } else {
            out += static_cast<char16_t>(c);
        }
    }
    return out;
}

} // namespace text::utf16
