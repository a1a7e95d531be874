/*
 * Answers the check_update command by asking the vendor site's sources in turn and comparing the
 * first version found with the build's own. fetch_latest_version falls through from the update
 * feed to the version file to the download page whenever a source is unreachable, is not one JSON
 * document or holds no usable version. make_update_check_result sets available only when a version
 * was found and it is newer. update_check_json writes latest as null when none was found.
 */
#include "core/update_check.h"

#include "core/download_page.h"
#include "core/http_client.h"
#include "core/update_sources.h"
#include "core/vendor_site.h"
#include "core/version_text.h"

namespace core {
namespace {

// A body counts only when it is exactly one JSON document; a leading byte-order mark, which the
// JSON reader would skip, makes it something else.
std::optional<Json> one_json_document(const std::string& body) {
    if (body.starts_with("\xEF\xBB\xBF")) {
        return std::nullopt;
    }
    // No callback and exceptions turned off: malformed text gives a discarded value instead of
    // throwing.
    Json document = Json::parse(body, nullptr, false);
    if (document.is_discarded()) {
        return std::nullopt;
    }
    return document;
}

std::optional<Json> fetch_json(const Context& context, std::string_view path) {
    // A failed request gives nothing, so the caller moves on to the next source.
    auto body = http_get_text(context.http, vendor_address(context.vendor_site, path));
    if (!body) {
        return std::nullopt;
    }
    return one_json_document(*body);
}

std::optional<std::string> version_file_version(const Json& document) {
    if (!document.is_object()) {
        return std::nullopt;
    }
    auto version = document.find("version");
    if (version == document.end() || !version->is_string()) {
        return std::nullopt;
    }
    // The text must parse as a version, but the cleaned text is what is given back: " v2.1 "
    // passes and is returned as "2.1", while "beta" is refused.
    const auto& text = version->get_ref<const std::string&>();
    if (!parse_version(text)) {
        return std::nullopt;
    }
    return clean_version_text(text);
}

} // namespace

std::optional<std::string> fetch_latest_version(const Context& context) {
    // A feed that parses but holds no version for this program falls through just like one that
    // could not be fetched.
    if (auto feed = fetch_json(context, update_feed_path)) {
        if (auto version = find_dezuro_version(*feed)) {
            return version;
        }
    }
    if (auto file = fetch_json(context, version_file_path)) {
        if (auto version = version_file_version(*file)) {
            return version;
        }
    }
    // The last source is read as plain text and scanned; if it cannot be fetched, the check ends
    // with no version.
    auto page = http_get_text(context.http, download_page_url(context));
    if (!page) {
        return std::nullopt;
    }
    return scan_download_page(*page);
}

UpdateCheckResult make_update_check_result(const Context& context,
                                           std::optional<std::string> latest) {
    UpdateCheckResult result{.current = std::string(build::app_version),
                             .latest = std::move(latest),
                             .url = download_page_url(context)};
    // version_is_newer gives false when either text does not parse, so an odd build version leaves
    // available false instead of failing.
    result.available = result.latest && version_is_newer(*result.latest, result.current);
    return result;
}

Json update_check_json(const UpdateCheckResult& result) {
    return Json{{"available", result.available},
                {"current", result.current},
                {"latest", result.latest ? Json(*result.latest) : Json(nullptr)},
                {"url", result.url}};
}

CommandResult check_update_command(const Context& context, const ArgReader&) {
    std::optional<std::string> latest;
    try {
        latest = fetch_latest_version(context);
    } catch (...) {
        // A check that breaks off answers like one that found nothing.
        latest.reset();
    }
    return update_check_json(make_update_check_result(context, std::move(latest)));
}

} // namespace core
