#include "core/call_arguments.h"

#include <optional>

namespace core {
namespace {

// The code unit of a \uXXXX escape starting at the backslash at position, if it is one.
std::optional<unsigned> escape_at(std::string_view text, std::size_t position) {
    if (position + 6 > text.size() || text[position] != '\\' || text[position + 1] != 'u') {
        return std::nullopt;
    }
    unsigned unit = 0;
    for (std::size_t i = position + 2; i < position + 6; ++i) {
        char c = text[i];
        unsigned digit = 0;
        if (c >= '0' && c <= '9') {
            digit = static_cast<unsigned>(c - '0');
        } else if (c >= 'a' && c <= 'f') {
            digit = static_cast<unsigned>(c - 'a' + 10);
        } else if (c >= 'A' && c <= 'F') {
            digit = static_cast<unsigned>(c - 'A' + 10);
        } else {
            return std::nullopt;
        }
        unit = unit * 16 + digit;
    }
    return unit;
}

bool is_high_surrogate(unsigned unit) {
    return unit >= 0xD800 && unit <= 0xDBFF;
}

bool is_low_surrogate(unsigned unit) {
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

} // namespace

std::string replace_lone_surrogate_escapes(std::string_view json_text) {
    std::string out;
    out.reserve(json_text.size());
    std::size_t position = 0;
    while (position < json_text.size()) {
        if (json_text[position] != '\\') {
            out += json_text[position++];
            continue;
        }
        auto unit = escape_at(json_text, position);
        if (!unit) {
            // Any other escape is copied whole, so an escaped backslash before a "u" is not
            // taken for the start of a \u escape.
            out.append(json_text.substr(position, 2));
            position += 2;
            continue;
        }
        if (is_high_surrogate(*unit)) {
            auto next = escape_at(json_text, position + 6);
            if (next && is_low_surrogate(*next)) {
                out.append(json_text.substr(position, 12));
                position += 12;
                continue;
            }
        }
        if (is_high_surrogate(*unit) || is_low_surrogate(*unit)) {
            out += "\\ufffd";
        } else {
            out.append(json_text.substr(position, 6));
        }
        position += 6;
    }
    return out;
}

Json parse_call_arguments(std::string_view json_text) {
    Json arguments = Json::parse(replace_lone_surrogate_escapes(json_text), nullptr, false);
    if (arguments.is_discarded()) {
        return Json::object();
    }
    return arguments;
}

} // namespace core
