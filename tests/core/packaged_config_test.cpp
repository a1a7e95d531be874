/*
 * Checks the packaged build configuration. build_generated_context merges fixed identity, package,
 * window, bundle, grant and file-scope data with the embedded assets passed in and an optional
 * icon source. find_window, find_asset, content_type_for and parse_semantic_version then look up
 * or derive values from that data.
 */
#include "core/packaged_config.h"

#include <gtest/gtest.h>

namespace {

constexpr unsigned char index_bytes[] = {1, 2, 3};
// One asset holds three bytes and the other an empty span; only the stored size is checked later.
constexpr core::EmbeddedAsset assets[] = {{"/index.html", index_bytes}, {"/assets/index-x.js", {}}};

TEST(PackagedConfig, HoldsTheBuildsIdentityWindowAndPackage) {
    // A null icon source leaves the default window icon empty.
    auto config = core::build_generated_context(assets, nullptr);
    EXPECT_EQ(config.identity.product_name, "Corvel Dezuro");
    EXPECT_EQ(config.identity.version, "2.0.6");
    EXPECT_EQ(config.identity.identifier, "com.tovrin.zenthraloader");
    EXPECT_EQ(config.package.name, "Corvel Dezuro");
    EXPECT_EQ(config.package.version.major, 2u);
    EXPECT_EQ(config.package.version.minor, 0u);
    EXPECT_EQ(config.package.version.patch, 6u);
    EXPECT_EQ(config.package.package_name, "corvel-loader");
    EXPECT_EQ(config.package.description,
              "Corvel Dezuro - staged program launcher for Windows startup");

    ASSERT_EQ(config.windows.size(), 1u);
    const auto* main = core::find_window(config, "main");
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(main->url, "index.html");
    EXPECT_EQ(main->title, "Corvel Dezuro");
    EXPECT_EQ(main->width, 900);
    EXPECT_EQ(main->height, 680);
    EXPECT_EQ(main->min_width, 760);
    EXPECT_EQ(main->min_height, 560);
    EXPECT_TRUE(main->centered && main->resizable && main->maximizable && main->visible);
    EXPECT_FALSE(main->zoom_hotkeys || main->devtools);
    // Window lookup is by exact, case-sensitive label.
    EXPECT_EQ(core::find_window(config, "Main"), nullptr);

    EXPECT_EQ(config.bundle.icons.front(), "icons/32x32.png");
    // The same count the page grant table test expects.
    EXPECT_EQ(config.grants.size(), 124u);
    EXPECT_EQ(config.file_scope.allow.size(), 15u);
    EXPECT_EQ(config.assets.size(), 2u);
    EXPECT_FALSE(config.default_window_icon.has_value());
}

TEST(PackagedConfig, TakesTheIconFromItsSourceOnce) {
    int asked = 0;
    // The source must be called exactly once. A 2 by 2 image carries 16 bytes, four per pixel.
    auto config = core::build_generated_context(assets, [&] {
        ++asked;
        return std::optional(platform::RgbaImage{std::vector<std::uint8_t>(16, 9), 2, 2});
    });
    EXPECT_EQ(asked, 1);
    ASSERT_TRUE(config.default_window_icon.has_value());
    EXPECT_EQ(config.default_window_icon->width, 2u);

    auto without = core::build_generated_context(assets, [] { return std::nullopt; });
    EXPECT_FALSE(without.default_window_icon.has_value());
}

TEST(PackagedConfig, AssetLookupIsByExactPath) {
    ASSERT_NE(core::find_asset(assets, "/index.html"), nullptr);
    EXPECT_EQ(core::find_asset(assets, "/index.html")->stored.size(), 3u);
    // No normalisation: a missing leading slash, other letter case, a trailing slash, the root and
    // the empty path all miss.
    for (auto path : {"index.html", "/INDEX.html", "/index.html/", "/", ""}) {
        EXPECT_EQ(core::find_asset(assets, path), nullptr) << path;
    }
}

TEST(PackagedConfig, ContentTypesFollowTheExtension) {
    struct Case {
        const char *path, *type;
    };
    const Case cases[] = {
        {"/index.html", "text/html"},
        {"/assets/index-ClGUoNOh.js", "text/javascript"},
        {"/assets/index-BGKJWABM.css", "text/css"},
        {"/assets/font.woff2", "font/woff2"},
        {"/assets/font.woff", "font/woff"},
        {"/assets/bolt.svg", "image/svg+xml"},
        {"/assets/logo.PNG", "image/png"},
        {"/assets/noext", "application/octet-stream"},
        {"/assets.d/noext", "application/octet-stream"},
    };
    // Extension matching ignores case, as .PNG shows, and only looks after the last slash, so the
    // dot in /assets.d/ gives the fallback type.
    for (const auto& c : cases) {
        EXPECT_EQ(core::content_type_for(c.path), c.type) << c.path;
    }
}

TEST(PackagedConfig, SemanticVersions) {
    auto version = core::parse_semantic_version("10.0.6");
    ASSERT_TRUE(version);
    EXPECT_EQ(version->major, 10u);
    // Exactly three dot-separated decimal parts; a missing or extra part, an empty part, letters
    // or a pre-release suffix are refused.
    for (auto bad : {"2.0", "2.0.6.1", "2..6", "a.b.c", "2.0.6-beta", ""}) {
        EXPECT_FALSE(core::parse_semantic_version(bad)) << bad;
    }
}

} // namespace
