#pragma once
// Finding the latest version in what the vendor's web site answers: its JSON update feed and
// its download page.

#include "core/json.h"

#include <optional>
#include <string>
#include <string_view>

namespace core {

// The version of this program's entry in an update feed, cleaned of white space and "v".
std::optional<std::string> find_dezuro_version(const Json& feed);

// The greatest three-part version written shortly after the word "dezuro" on a page.
std::optional<std::string> scan_download_page(std::string_view page);

} // namespace core
