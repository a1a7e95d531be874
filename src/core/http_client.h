#pragma once
// The host's only HTTP requests: to the vendor's web site, over HTTPS, one fresh connection per
// request. Failure texts are for diagnosis only; no caller shows them.

#include "core/http_settings.h"

#include <cstddef>
#include <expected>
#include <string>
#include <string_view>

namespace core {

inline constexpr std::size_t http_body_limit = 10'485'760;
inline constexpr long http_max_redirects = 5;

// "CorvelDezuro/" and the program's version.
std::string http_user_agent();

// One GET. Fails on an HTTP status of 400 or above and on a body over http_body_limit; gives
// the body read as UTF-8 with each invalid sequence replaced.
std::expected<std::string, std::string> http_get_text(const HttpSettings& settings,
                                                      const std::string& url);

// One POST of a JSON text. The answer is not read: its status does not count as a failure.
std::expected<void, std::string> http_post_json(const HttpSettings& settings,
                                                const std::string& url, std::string_view body);

} // namespace core
