#include "core/call_arguments.h"

#include <algorithm>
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

// Where the escape at position (a backslash) ends, and what replaces it: nothing for an escape
// that stays as it is, or the replacement for a lone surrogate escape.
struct Escape {
    std::size_t length;
    bool lone_surrogate;
};

Escape escape_starting_at(std::string_view text, std::size_t position) {
    auto unit = escape_at(text, position);
    if (!unit) {
        // Any other escape is taken whole, so an escaped backslash before a "u" is not taken for
        // the start of a \u escape.
        return {2, false};
    }
    if (is_high_surrogate(*unit)) {
        auto next = escape_at(text, position + 6);
        if (next && is_low_surrogate(*next)) {
            return {12, false};
        }
    }
    return {6, is_high_surrogate(*unit) || is_low_surrogate(*unit)};
}

// The text with each lone surrogate escape replaced, or nothing when it holds none. A save hands
// over the whole saved state, hundreds of kilobytes with thousands of escapes, so the text is
// looked through from backslash to backslash and copied only when something must change.
std::optional<std::string> with_lone_surrogates_replaced(std::string_view json_text) {
    std::optional<std::string> out;
    std::size_t copied = 0;
    for (std::size_t position = json_text.find('\\'); position != std::string_view::npos;) {
        auto escape = escape_starting_at(json_text, position);
        if (escape.lone_surrogate) {
            if (!out) {
                out.emplace();
                out->reserve(json_text.size());
            }
            out->append(json_text.substr(copied, position - copied));
            *out += "\\ufffd";
            copied = position + escape.length;
        }
        position = json_text.find('\\', position + escape.length);
    }
    if (out) {
        out->append(json_text.substr(std::min(copied, json_text.size())));
    }
    return out;
}

} // namespace

std::string replace_lone_surrogate_escapes(std::string_view json_text) {
    return with_lone_surrogates_replaced(json_text).value_or(std::string(json_text));
}

Json parse_call_arguments(std::string_view json_text) {
    auto replaced = with_lone_surrogates_replaced(json_text);
    Json arguments =
        replaced ? Json::parse(*replaced, nullptr, false) : Json::parse(json_text, nullptr, false);
    if (arguments.is_discarded()) {
        return Json::object();
    }
    return arguments;
}

} // namespace core
