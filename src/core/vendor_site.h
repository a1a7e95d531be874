#pragma once
// Addresses on the vendor's web site. The download page's address is the one the update check
// reports and the one the page asks the host to open, so both take it from here.

#include <string>
#include <string_view>

namespace core {

inline constexpr std::string_view update_feed_path = "/wp-json/corvel/v1/updates/dezuro";
inline constexpr std::string_view version_file_path = "/zenthra-dezuro/version.json";
inline constexpr std::string_view download_page_path = "/zenthra-dezuro/";
inline constexpr std::string_view usage_ping_path = "/wp-json/corvel/v1/ping";

// site is an https origin without a trailing slash (Context::vendor_site).
inline std::string vendor_address(std::string_view site, std::string_view path) {
    return std::string(site) + std::string(path);
}

inline std::string download_page_url(std::string_view site) {
    return vendor_address(site, download_page_path);
}

} // namespace core
