/*
 * Answers the send_ping command. It reads three string arguments and silently drops the ping when
 * the install id is malformed. Otherwise it builds a record with fixed app and os fields, the
 * build's version and a shortened locale and state, and posts it as compact JSON. Every outcome
 * after the arguments are read answers null, whether the id was refused, the post failed or an
 * exception was thrown, so the page cannot tell whether anything was sent.
 */
#include "core/usage_ping.h"

#include "core/http_client.h"
#include "core/vendor_site.h"
#include "text/utf8.h"

#include <algorithm>

namespace core {
namespace {

// Invalid UTF-8 is replaced first so the cut lands between whole code points. position advances
// one code point per step, and the string is resized to the bytes the first count code points
// take; a shorter text is kept whole after the replacement.
std::string first_code_points(std::string_view text, std::size_t count) {
    std::string valid = text::utf8_lossy(text);
    std::size_t position = 0;
    for (std::size_t taken = 0; taken < count && position < valid.size(); ++taken) {
        text::next_code_point(valid, position);
    }
    valid.resize(position);
    return valid;
}

bool is_install_id_character(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-';
}

struct PingArguments {
    std::string install_id;
    std::string locale;
    std::string state;
};

} // namespace

bool is_valid_install_id(std::string_view install_id) {
    // Sizes are counted in bytes, which equal characters here because only ASCII characters pass.
    return install_id.size() >= 8 && install_id.size() <= 64 &&
           std::ranges::all_of(install_id, is_install_id_character);
}

UsagePingBody make_usage_ping_body(std::string_view install_id, std::string_view locale,
                                   std::string_view state) {
    return {.app = "dezuro",
            .install_id = std::string(install_id),
            .locale = first_code_points(locale, 12),
            .os = "windows",
            .state = first_code_points(state, 8),
            .version = std::string(build::app_version)};
}

std::string usage_ping_json(const UsagePingBody& body) {
    Json record{{"app", body.app}, {"install_id", body.install_id}, {"locale", body.locale},
                {"os", body.os},   {"state", body.state},           {"version", body.version}};
    // No indentation. The replace handler turns invalid UTF-8 into replacement characters instead
    // of throwing, and ensure_ascii false leaves other non-ASCII text as it is.
    return record.dump(-1, ' ', false, Json::error_handler_t::replace);
}

void post_usage_ping(const Context& context, const UsagePingBody& body) {
    (void)http_post_json(context.http, vendor_address(context.vendor_site, usage_ping_path),
                         usage_ping_json(body));
}

CommandResult send_ping_command(const Context& context, const ArgReader& arguments) {
    auto ping = arguments.record(arg("installId", &PingArguments::install_id),
                                 arg("locale", &PingArguments::locale),
                                 arg("state", &PingArguments::state));
    // Errors from reading the arguments are the only ones passed back to the caller.
    if (!ping) {
        return std::unexpected(ping.error());
    }
    // A malformed id sends nothing yet answers exactly as a sent ping does.
    if (!is_valid_install_id(ping->install_id)) {
        return Json(nullptr);
    }
    try {
        post_usage_ping(context, make_usage_ping_body(ping->install_id, ping->locale, ping->state));
    } catch (...) {
        // The page is answered the same whatever became of the ping.
    }
    return Json(nullptr);
}

} // namespace core
