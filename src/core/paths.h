#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace core {

// Page texts are UTF-8; these keep them intact on systems whose narrow paths are not.
inline std::filesystem::path path_from_utf8(std::string_view utf8) {
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

inline std::string utf8_from_path(const std::filesystem::path& path) {
    auto text = path.u8string();
    return std::string(text.begin(), text.end());
}

} // namespace core
