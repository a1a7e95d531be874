/*
 * Validates, repairs, decodes and encodes UTF-8, and trims Unicode white space. One validator
 * decides both whether text is valid and how many bytes of a bad run each replacement character
 * covers. utf8_lossy uses it to produce text that the unchecked decoder can read. trim walks code
 * points with that decoder, so it expects valid input.
 */
#include "text/utf8.h"

namespace text {

bool is_white_space(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
           c == 0x205F || c == 0x3000;
}

namespace {

// Length of the valid UTF-8 sequence starting at position, or 0 when it is invalid there.
// Follows the "maximal subpart" rule so that each invalid run yields one U+FFFD.
std::size_t valid_sequence_length(std::string_view bytes, std::size_t position,
                                  std::size_t& invalid_length) {
    auto byte = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
    unsigned char lead = byte(position);
    invalid_length = 1;
    if (lead < 0x80) {
        return 1;
    }
    std::size_t length = 0;
    unsigned char low = 0x80, high = 0xBF;
    // 0xC0, 0xC1 and leads above 0xF4 fall to the invalid branch, since they could only start
    // overlong forms or code points past U+10FFFF.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        // Narrowing the first continuation byte rejects overlong three-byte forms after 0xE0 and
        // the surrogate range after 0xED; the four-byte bounds below reject overlong forms and
        // values beyond U+10FFFF.
        if (lead == 0xE0) {
            low = 0xA0;
        } else if (lead == 0xED) {
            high = 0x9F;
        }
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) {
            low = 0x90;
        } else if (lead == 0xF4) {
            high = 0x8F;
        }
    } else {
        return 0;
    }
    for (std::size_t i = 1; i < length; ++i) {
        if (position + i >= bytes.size()) {
            // A sequence cut off by the end of the input counts as one invalid run made of the
            // bytes present.
            invalid_length = i;
            return 0;
        }
        unsigned char next = byte(position + i);
        unsigned char min = i == 1 ? low : 0x80;
        unsigned char max = i == 1 ? high : 0xBF;
        if (next < min || next > max) {
            // The bytes read so far form the invalid run: for E2 82 41 the check fails at i = 2,
            // so E2 82 become one U+FFFD and 41 is read again as 'A'.
            invalid_length = i;
            return 0;
        }
    }
    return length;
}

} // namespace

bool is_valid_utf8(std::string_view bytes) {
    std::size_t position = 0;
    while (position < bytes.size()) {
        std::size_t invalid = 0;
        std::size_t length = valid_sequence_length(bytes, position, invalid);
        if (length == 0) {
            return false;
        }
        position += length;
    }
    return true;
}

std::string utf8_lossy(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    std::size_t position = 0;
    while (position < bytes.size()) {
        std::size_t invalid = 0;
        std::size_t length = valid_sequence_length(bytes, position, invalid);
        if (length == 0) {
            // The three-byte UTF-8 encoding of U+FFFD.
            out += "\xEF\xBF\xBD";
            position += invalid;
        } else {
            out.append(bytes.substr(position, length));
            position += length;
        }
    }
    return out;
}

char32_t next_code_point(std::string_view utf8, std::size_t& position) {
    auto byte = [&](std::size_t i) { return static_cast<unsigned char>(utf8[i]); };
    unsigned char lead = byte(position);
    if (lead < 0x80) {
        ++position;
        return lead;
    }
    std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
    // The mask keeps the payload bits of the lead byte: 0x1F for two bytes, 0x0F for three, 0x07
    // for four.
    char32_t c = lead & (0xFF >> (length + 1));
    for (std::size_t i = 1; i < length && position + i < utf8.size(); ++i) {
        c = (c << 6) | (byte(position + i) & 0x3F);
    }
    position += length;
    return c;
}

void append_utf8(std::string& out, char32_t c) {
    // Picks one to four bytes by the size of the code point, and each continuation byte carries
    // six bits.
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

std::string trim(std::string_view utf8) {
    std::size_t begin = 0;
    std::size_t end = utf8.size();
    std::size_t position = 0;
    bool seen_content = false;
    while (position < utf8.size()) {
        std::size_t start = position;
        char32_t c = next_code_point(utf8, position);
        if (!is_white_space(c)) {
            if (!seen_content) {
                begin = start;
                seen_content = true;
            }
            end = position;
        }
    }
    // Empty or all-white input gives the empty string.
    if (!seen_content) {
        return {};
    }
    return std::string(utf8.substr(begin, end - begin));
}

} // namespace text
