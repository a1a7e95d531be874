#pragma once
// The fixed configuration the host is built with: identity, the one window, package information,
// the embedded page files, the default window icon and the page's grants. Built once at start-up
// and only read afterwards.

#include "core/file_scope.h"
#include "core/page_grants.h"
#include "platform/desktop.h"

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace core {

// One file of the built page: its path with the leading "/", and its Brotli-compressed bytes.
struct EmbeddedAsset {
    std::string_view path;
    std::span<const unsigned char> stored;
};

using EmbeddedAssetTable = std::span<const EmbeddedAsset>;

// The stored entry for an exact path, or nothing.
const EmbeddedAsset* find_asset(EmbeddedAssetTable table, std::string_view path);

// The content type served for a file, by its extension; unknown kinds go as plain bytes.
std::string_view content_type_for(std::string_view path);

struct SemanticVersion {
    unsigned major = 0;
    unsigned minor = 0;
    unsigned patch = 0;
};

struct Identity {
    std::string product_name;
    std::string version;
    std::string identifier;
};

struct PackageInfo {
    std::string name;
    SemanticVersion version;
    std::string description;
    std::string package_name;
};

struct WindowSettings {
    std::string label;
    std::string url; // resolved against the application's own origin
    std::string title;
    double width = 0;
    double height = 0;
    double min_width = 0;
    double min_height = 0;
    bool centered = true;
    bool visible = true;
    bool focused = true;
    bool resizable = true;
    bool maximizable = true;
    bool minimizable = true;
    bool closable = true;
    bool decorations = true;
    bool file_drop = true;
    bool zoom_hotkeys = false;
    bool devtools = false;
};

struct BundleSettings {
    std::vector<std::string> icons;
    std::string licence_file;
};

struct PackagedConfig {
    Identity identity;
    std::vector<WindowSettings> windows;
    BundleSettings bundle;
    PackageInfo package;
    EmbeddedAssetTable assets;
    std::optional<platform::RgbaImage> default_window_icon;
    std::span<const PageGrant> grants;
    FileScope file_scope;
};

// The application's own origin; the only one that gets the page interface.
inline constexpr std::string_view app_scheme = "app";
inline constexpr std::string_view app_host = "local";

// Parses "major.minor.patch"; the build's own version is always of that form.
std::optional<SemanticVersion> parse_semantic_version(std::string_view text);

// The icon source is asked once; nothing (or a source that gives nothing) leaves the
// configuration without a default window icon.
PackagedConfig
build_generated_context(EmbeddedAssetTable assets,
                        const std::function<std::optional<platform::RgbaImage>()>& icon_source);

// The configured window with this label, or null.
const WindowSettings* find_window(const PackagedConfig& config, std::string_view label);

} // namespace core
