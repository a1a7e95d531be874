/*
 * Builds the packaged application's configuration: identity, one main window, bundle files,
 * package data, the embedded assets, an optional window icon, and the page's grants and file
 * scope. It also looks up assets and windows by exact path or label. It derives a content type
 * from a file name's extension. A strict three-part version parser fills the package version from
 * the build's version text.
 */
#include "core/packaged_config.h"

#include "core/app_data.h"
#include "core/build_config.h"

#include <algorithm>
#include <array>
#include <charconv>

namespace core {
namespace {

constexpr std::string_view product_name = "Corvel Dezuro";

WindowSettings main_window() {
    WindowSettings window;
    window.label = "main";
    window.url = "index.html";
    window.title = std::string(product_name);
    window.width = 900;
    window.height = 680;
    window.min_width = 760;
    window.min_height = 560;
    return window;
}

} // namespace

const EmbeddedAsset* find_asset(EmbeddedAssetTable table, std::string_view path) {
    // The comparison is exact and case-sensitive; the first entry with the path wins, and the
    // pointer points into the table itself.
    auto found = std::ranges::find(table, path, &EmbeddedAsset::path);
    return found == table.end() ? nullptr : &*found;
}

std::string_view content_type_for(std::string_view path) {
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 11> types{{
        {".html", "text/html"},
        {".js", "text/javascript"},
        {".mjs", "text/javascript"},
        {".css", "text/css"},
        {".json", "application/json"},
        {".woff", "font/woff"},
        {".woff2", "font/woff2"},
        {".svg", "image/svg+xml"},
        {".png", "image/png"},
        {".ico", "image/x-icon"},
        {".txt", "text/plain"},
    }};
    // Only the name after the last "/" is searched for a dot, so "v1.2/README" gives octet-stream,
    // while "app.min.js" gives ".js".
    auto name_start = path.rfind('/');
    auto name = name_start == std::string_view::npos ? path : path.substr(name_start + 1);
    auto dot = name.rfind('.');
    if (dot == std::string_view::npos) {
        return "application/octet-stream";
    }
    auto extension = name.substr(dot);
    for (const auto& [known, type] : types) {
        // Only the path's letters are lowered, the table being lower-case, so ".PNG" matches;
        // lengths must also be equal, so ".jsx" does not match ".js".
        if (std::ranges::equal(extension, known, [](char a, char b) {
                return (a >= 'A' && a <= 'Z' ? a - 'A' + 'a' : a) == b;
            })) {
            return type;
        }
    }
    return "application/octet-stream";
}

// "1.2.3" gives 1, 2 and 3; "1.2", "v1.2.3", "1.2.3-beta" and a part too large for unsigned all
// give nothing.
std::optional<SemanticVersion> parse_semantic_version(std::string_view text) {
    SemanticVersion version;
    unsigned* parts[] = {&version.major, &version.minor, &version.patch};
    const char* cursor = text.data();
    const char* end = text.data() + text.size();
    for (std::size_t i = 0; i < 3; ++i) {
        auto [next, error] = std::from_chars(cursor, end, *parts[i]);
        if (error != std::errc{} || next == cursor) {
            return std::nullopt;
        }
        cursor = next;
        if (i < 2) {
            if (cursor == end || *cursor != '.') {
                return std::nullopt;
            }
            ++cursor;
        }
    }
    if (cursor != end) {
        return std::nullopt;
    }
    return version;
}

PackagedConfig
build_generated_context(EmbeddedAssetTable assets,
                        const std::function<std::optional<platform::RgbaImage>()>& icon_source) {
    PackagedConfig config;
    config.identity = {std::string(product_name), std::string(build::app_version),
                       std::string(app_identifier)};
    config.windows = {main_window()};
    config.bundle = {
        {"icons/32x32.png", "icons/128x128.png", "icons/128x128@2x.png", "icons/icon.ico"},
        "LICENSE.txt"};
    config.package = {std::string(product_name),
                      parse_semantic_version(build::app_version).value_or(SemanticVersion{}),
                      "Corvel Dezuro - staged program launcher for Windows startup",
                      "corvel-loader"};
    config.assets = assets;
    // An empty icon source leaves the default window icon unset; a source may also give nothing.
    if (icon_source) {
        config.default_window_icon = icon_source();
    }
    config.grants = page_grant_table();
    config.file_scope = page_file_scope();
    return config;
}

const WindowSettings* find_window(const PackagedConfig& config, std::string_view label) {
    auto found = std::ranges::find(config.windows, label, &WindowSettings::label);
    return found == config.windows.end() ? nullptr : &*found;
}

} // namespace core
