#include "core/file_scope.h"

#include <gtest/gtest.h>

namespace {

const core::ScopeFolders folders{
    {"$APPCONFIG", "/home/u/.config/com.tovrin.zenthraloader"},
    {"$APPDATA", "/home/u/.local/share/com.tovrin.zenthraloader"},
    {"$APPLOCALDATA", "/home/u/.local/share/com.tovrin.zenthraloader/local/"},
    {"$APPCACHE", "/home/u/.cache/com.tovrin.zenthraloader"},
    {"$APPLOG", "/home/u/.local/state/com.tovrin.zenthraloader/logs"},
};

TEST(FileScope, HasFifteenAllowsAndOneDeny) {
    const auto& scope = core::page_file_scope();
    EXPECT_EQ(scope.allow.size(), 15u);
    ASSERT_EQ(scope.deny.size(), 1u);
    EXPECT_EQ(scope.deny[0], "$APPLOCALDATA/EBWebView/**");
}

TEST(FileScope, DecidesByAllowAndDeny) {
    struct Case {
        const char* path;
        bool allowed;
    };
    const Case cases[] = {
        {"/home/u/.config/com.tovrin.zenthraloader", true},
        {"/home/u/.config/com.tovrin.zenthraloader/", true},
        {"/home/u/.config/com.tovrin.zenthraloader/a/b/c.json", true},
        {"/home/u/.local/share/com.tovrin.zenthraloader/profiles.json", true},
        {"/home/u/.cache/com.tovrin.zenthraloader/x", true},
        {"/home/u/.local/state/com.tovrin.zenthraloader/logs/today.log", true},
        // The web view's own folder is refused although the local data folder is allowed.
        {"/home/u/.local/share/com.tovrin.zenthraloader/local/EBWebView/Default/Cookies", false},
        {"/home/u/.local/share/com.tovrin.zenthraloader/local/EBWebViewer/x", true},
        {"/home/u/.local/share/com.tovrin.zenthraloader/local/ok", true},
        // Outside the five folders.
        {"/home/u/.config/other/settings", false},
        {"/home/u/.config/com.tovrin.zenthraloader-evil/x", false},
        {"/etc/passwd", false},
        {"/", false},
        // Stepping out with ".." or into the denied folder through "." is seen through.
        {"/home/u/.config/com.tovrin.zenthraloader/../../.ssh/id_rsa", false},
        {"/home/u/.local/share/com.tovrin.zenthraloader/local/./EBWebView/x", false},
        {"relative/profiles.json", false},
    };
    for (const auto& c : cases) {
        auto result = core::check_file_scope(core::page_file_scope(), folders, c.path);
        EXPECT_EQ(result.has_value(), c.allowed) << c.path;
        if (!c.allowed && !result) {
            EXPECT_EQ(result.error(), std::string("forbidden path: ") + c.path);
        }
    }
}

TEST(FileScope, AnUnknownFolderVariableMatchesNothing) {
    core::ScopeFolders only_config{{"$APPCONFIG", "/c"}};
    EXPECT_TRUE(core::check_file_scope(core::page_file_scope(), only_config, "/c/x"));
    EXPECT_FALSE(core::check_file_scope(core::page_file_scope(), only_config, "/d/x"));
    EXPECT_FALSE(core::check_file_scope(core::page_file_scope(), {}, "/c/x"));
}

TEST(FileScope, PathGlobs) {
    struct Case {
        const char *pattern, *path;
        bool matches;
    };
    const Case cases[] = {
        {"/a/**", "/a/b/c", true},     {"/a/**", "/a/", true},
        {"/a/**", "/ab", false},       {"/a/*", "/a/b", true},
        {"/a/*", "/a/b/c", false},     {"/a/?", "/a/b", true},
        {"/a/?", "/a/", false},        {"/a/*.json", "/a/p.json", true},
        {"/a/**/x", "/a/b/c/x", true}, {"/a", "/a", true},
        {"/a", "/a/b", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(core::path_glob_matches(c.pattern, c.path), c.matches)
            << c.pattern << " " << c.path;
    }
}

} // namespace
