// Used by builds without an HTTPS client (the Windows cross build that runs the platform tests):
// every request fails, which the update check and the usage ping take like an unreachable site.

#include "core/build_config.h"
#include "core/http_client.h"

namespace core {

namespace {
constexpr const char* not_built = "HTTPS requests are not part of this build";
}

std::string http_user_agent() {
    return "CorvelDezuro/" + std::string(build::app_version);
}

std::expected<std::string, std::string> http_get_text(const HttpSettings&, const std::string&) {
    return std::unexpected(not_built);
}

std::expected<void, std::string> http_post_json(const HttpSettings&, const std::string&,
                                                std::string_view) {
    return std::unexpected(not_built);
}

} // namespace core
