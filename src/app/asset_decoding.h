#pragma once

#include <expected>
#include <span>
#include <string>

namespace app {

// The page files are stored Brotli-compressed and unpacked each time they are served.
std::expected<std::string, std::string> decompress_asset(std::span<const unsigned char> stored);

} // namespace app
