#pragma once
// Version texts as the vendor's web site writes them: "2.0.6", " v2.1 ", "+2.01".

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace core {

using VersionNumbers = std::vector<std::uint32_t>;

// Removes every leading "v" or "V".
std::string_view strip_version_prefix(std::string_view text);

// White space trimmed at both ends, then the prefix stripped; white space after the prefix stays.
std::string clean_version_text(std::string_view text);

// The numbers between the dots, most significant first; nothing when the text is no version.
std::optional<VersionNumbers> parse_version(std::string_view text);

// Missing trailing numbers count as zeros, so "2.0.6" and "2.0.6.0" are the same version.
bool version_is_newer(std::string_view latest, std::string_view current);

} // namespace core
