/*
 * Turns the vendor site's version texts into lists of numbers and compares them.
 * clean_version_text trims white space and then every leading v. parse_version cleans the text and
 * splits it at each dot, trimming each part again; a part may have one leading plus, and empty
 * parts, non-digits and numbers above the 32-bit range are refused. version_is_newer pads the
 * shorter list with zeros and compares the lists number by number.
 */
#include "core/version_text.h"

#include "text/utf8.h"

#include <algorithm>
#include <limits>

namespace core {
namespace {

bool is_ascii_digit(char c) {
    return c >= '0' && c <= '9';
}

std::optional<std::uint32_t> parse_part(std::string_view part) {
    if (part.starts_with('+')) {
        part.remove_prefix(1);
    }
    if (part.empty() || !std::ranges::all_of(part, is_ascii_digit)) {
        return std::nullopt;
    }
    // The value is checked in 64 bits after each digit, so a long run of digits is refused as soon
    // as it passes 4294967295 instead of wrapping.
    std::uint64_t value = 0;
    for (char c : part) {
        value = value * 10 + static_cast<std::uint64_t>(c - '0');
        if (value > std::numeric_limits<std::uint32_t>::max()) {
            return std::nullopt;
        }
    }
    return static_cast<std::uint32_t>(value);
}

} // namespace

std::string_view strip_version_prefix(std::string_view text) {
    // A text made only of v's, or an empty one, gives the empty view, which parse_version then
    // refuses.
    auto prefix = text.find_first_not_of("vV");
    return prefix == std::string_view::npos ? std::string_view{} : text.substr(prefix);
}

std::string clean_version_text(std::string_view text) {
    return std::string(strip_version_prefix(text::trim(text)));
}

std::optional<VersionNumbers> parse_version(std::string_view text) {
    std::string cleaned = clean_version_text(text);
    std::string_view rest = cleaned;
    VersionNumbers numbers;
    while (true) {
        auto dot = rest.find('.');
        // With no dot left, substr takes the rest. "2..1" fails on the empty middle part and
        // "2.1." on the empty last one, while "2 . 1" passes because each part is trimmed.
        auto number = parse_part(text::trim(rest.substr(0, dot)));
        if (!number) {
            return std::nullopt;
        }
        numbers.push_back(*number);
        if (dot == std::string_view::npos) {
            return numbers;
        }
        rest.remove_prefix(dot + 1);
    }
}

bool version_is_newer(std::string_view latest, std::string_view current) {
    auto latest_numbers = parse_version(latest);
    auto current_numbers = parse_version(current);
    if (!latest_numbers || !current_numbers) {
        return false;
    }
    auto length = std::max(latest_numbers->size(), current_numbers->size());
    latest_numbers->resize(length, 0);
    current_numbers->resize(length, 0);
    // Vectors compare number by number: "2.1" against "2.0.6" becomes 2.1.0 against 2.0.6, which
    // is newer at the second number.
    return *latest_numbers > *current_numbers;
}

} // namespace core
