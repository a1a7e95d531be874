#pragma once
// Paths on the vendor's web site that the host asks; the download page's address is
// download_page_url (core/download_page.h).

#include <string>
#include <string_view>

namespace core {

inline constexpr std::string_view update_feed_path = "/wp-json/corvel/v1/updates/dezuro";
inline constexpr std::string_view version_file_path = "/zenthra-dezuro/version.json";
inline constexpr std::string_view usage_ping_path = "/wp-json/corvel/v1/ping";

// site is an https origin without a trailing slash (Context::vendor_site).
inline std::string vendor_address(std::string_view site, std::string_view path) {
    return std::string(site) + std::string(path);
}

} // namespace core
