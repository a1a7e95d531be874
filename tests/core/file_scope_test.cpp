/*
 * Tests the page's file scope. check_file_scope matches a path against page_file_scope's patterns,
 * whose $APP variables name the folders given, and allows it only when an allow pattern matches
 * and the deny does not; otherwise it fails with "forbidden path: " and the path. folders_of
 * builds the variable map from UTF-8 literals, and expect_decisions runs a case table through the
 * check. POSIX cases keep letter case and treat a backslash as part of a name. Windows cases
 * accept either slash, fold letters the way Windows does, resolve . and .., and refuse paths that
 * are not whole from a drive root or a share.
 */
#include "core/file_scope.h"

#include "core/paths.h"

#include <gtest/gtest.h>

#include <span>

namespace {

using core::path_from_utf8;

// One expected decision for a UTF-8 path.
struct Case {
    const char* path;
    bool allowed;
};

// Texts are UTF-8 here, whatever the system's narrow code page.
core::ScopeFolders folders_of(std::initializer_list<std::pair<const char*, const char*>> list) {
    core::ScopeFolders folders;
    for (const auto& [variable, folder] : list) {
        folders.emplace(variable, path_from_utf8(folder));
    }
    return folders;
}

void expect_decisions(const core::ScopeFolders& folders, std::span<const Case> cases) {
    for (const auto& c : cases) {
        auto result =
            core::check_file_scope(core::page_file_scope(), folders, path_from_utf8(c.path));
        EXPECT_EQ(result.has_value(), c.allowed) << c.path;
        // The message is compared only when a refusal was both expected and returned, and it must
        // echo the path as given, not a normalised form.
        if (!c.allowed && !result) {
            EXPECT_EQ(result.error(), std::string("forbidden path: ") + c.path);
        }
    }
}

TEST(FileScope, HasFifteenAllowsAndOneDeny) {
    const auto& scope = core::page_file_scope();
    EXPECT_EQ(scope.allow.size(), 15u);
    ASSERT_EQ(scope.deny.size(), 1u);
    EXPECT_EQ(scope.deny[0], "$APPLOCALDATA/EBWebView/**");
}

TEST(FileScope, DecidesByAllowAndDeny) {
    // $APPLOCALDATA lies inside $APPDATA and ends in a slash, so the deny must win over two
    // allows, and a trailing slash must not stop matching.
    const auto folders = folders_of({
        {"$APPCONFIG", "/home/u/.config/com.tovrin.zenthraloader"},
        {"$APPDATA", "/home/u/.local/share/com.tovrin.zenthraloader"},
        {"$APPLOCALDATA", "/home/u/.local/share/com.tovrin.zenthraloader/local/"},
        {"$APPCACHE", "/home/u/.cache/com.tovrin.zenthraloader"},
        {"$APPLOG", "/home/u/.local/state/com.tovrin.zenthraloader/logs"},
    });
    // EBWebViewer stays allowed because the deny matches the web view folder only as a whole name,
    // and a leading or doubled slash collapses.
    const Case cases[] = {
        {"/home/u/.config/com.tovrin.zenthraloader", true},
        {"/home/u/.config/com.tovrin.zenthraloader/", true},
        {"/home/u/.config/com.tovrin.zenthraloader/a/b/c.json", true},
        {"/home/u/.local/share/com.tovrin.zenthraloader/profiles.json", true},
        {"/home/u/.cache/com.tovrin.zenthraloader/x", true},
        {"/home/u/.local/state/com.tovrin.zenthraloader/logs/today.log", true},
        {"//home/u/.config//com.tovrin.zenthraloader/x", true},
        // The web view's own folder is refused although the local data folder is allowed.
        {"/home/u/.local/share/com.tovrin.zenthraloader/local/EBWebView/Default/Cookies", false},
        {"/home/u/.local/share/com.tovrin.zenthraloader/local/EBWebViewer/x", true},
        {"/home/u/.local/share/com.tovrin.zenthraloader/local/ok", true},
        // Outside the five folders; here letter case counts and a backslash is part of a name.
        {"/home/u/.config/other/settings", false},
        {"/home/u/.config/com.tovrin.zenthraloader-evil/x", false},
        {"/HOME/u/.config/com.tovrin.zenthraloader/x", false},
        {"\\home\\u\\.config\\com.tovrin.zenthraloader\\x", false},
        {"/etc/passwd", false},
        {"/", false},
        // Stepping out with ".." or into the denied folder through "." is seen through.
        {"/home/u/.config/com.tovrin.zenthraloader/../../.ssh/id_rsa", false},
        {"/home/u/.local/share/com.tovrin.zenthraloader/local/./EBWebView/x", false},
        {"/home/u/.local/share/com.tovrin.zenthraloader/local/logs/../EBWebView/x", false},
        {"relative/profiles.json", false},
        {"", false},
    };
    expect_decisions(folders, cases);
}

// The folders as Windows gives them, under a user name with a letter beyond ASCII.
TEST(FileScope, DecidesWindowsPathsByAllowAndDeny) {
    // $APPCONFIG and $APPDATA name one folder, and $APPCACHE is $APPLOCALDATA without its trailing
    // backslash, so one folder reaches the check under two variables.
    const auto folders = folders_of({
        {"$APPCONFIG", "C:\\Users\\J\u00F6rg\\AppData\\Roaming\\com.tovrin.zenthraloader"},
        {"$APPDATA", "C:\\Users\\J\u00F6rg\\AppData\\Roaming\\com.tovrin.zenthraloader"},
        {"$APPLOCALDATA", "C:\\Users\\J\u00F6rg\\AppData\\Local\\com.tovrin.zenthraloader\\"},
        {"$APPCACHE", "C:\\Users\\J\u00F6rg\\AppData\\Local\\com.tovrin.zenthraloader"},
        {"$APPLOG", "C:\\Users\\J\u00F6rg\\AppData\\Local\\com.tovrin.zenthraloader\\logs"},
    });
    // Besides the grouped cases: a trailing dot or space, a stream suffix, or a wildcard or angle
    // bracket in the web view folder's name is refused; another drive is refused; and the
    // long-path and device prefixes are refused even though they name an allowed folder.
    const Case cases[] = {
        {"C:\\Users\\J\u00F6rg\\AppData\\Roaming\\com.tovrin.zenthraloader", true},
        {"C:\\Users\\J\u00F6rg\\AppData\\Roaming\\com.tovrin.zenthraloader\\", true},
        {"C:\\Users\\J\u00F6rg\\AppData\\Roaming\\com.tovrin.zenthraloader\\profiles.json", true},
        {"C:\\Users\\J\u00F6rg\\AppData\\Local\\com.tovrin.zenthraloader\\logs\\today.log", true},
        {"C:\\Users\\J\u00F6rg\\AppData\\Local\\com.tovrin.zenthraloader\\EBWebViewer\\x", true},
        // Either slash, repeated or not, and letters in any case.
        {"C:/Users/J\u00F6rg/AppData/Roaming/com.tovrin.zenthraloader/a/b.json", true},
        {"C:\\Users\\J\u00F6rg\\AppData\\Roaming\\\\com.tovrin.zenthraloader/a\\\\b.json", true},
        {"c:\\USERS\\J\u00D6RG\\appdata\\roaming\\COM.TOVRIN.ZENTHRALOADER\\Profiles.JSON", true},
        // ".." and "." are seen through; ".." never leaves the drive's root.
        {"C:\\Users\\J\u00F6rg\\AppData\\Roaming\\com.tovrin.zenthraloader\\a\\..\\p.json", true},
        {"C:\\..\\..\\Users\\J\u00F6rg\\AppData\\Roaming\\com.tovrin.zenthraloader\\p.json", true},
        {"C:\\Users\\J\u00F6rg\\AppData\\Roaming\\com.tovrin.zenthraloader\\..\\Microsoft\\x",
         false},
        {"C:\\Users\\J\u00F6rg\\AppData\\Local\\com.tovrin.zenthraloader\\.\\EBWebView\\x", false},
        {"C:\\Users\\J\u00F6rg\\AppData\\Local\\com.tovrin.zenthraloader\\logs\\..\\EBWebView\\x",
         false},
        // The web view's folder in any spelling that Windows takes for it.
        {"C:\\Users\\J\u00F6rg\\AppData\\Local\\com.tovrin.zenthraloader\\EBWebView\\Default\\"
         "Cookies",
         false},
        {"c:/users/j\u00F6rg/appdata/local/com.tovrin.zenthraloader/ebwebview/Default/Cookies",
         false},
        {"C:\\Users\\J\u00F6rg\\AppData\\Local\\com.tovrin.zenthraloader\\EBWebView.\\x", false},
        {"C:\\Users\\J\u00F6rg\\AppData\\Local\\com.tovrin.zenthraloader\\EBWebView \\x", false},
        {"C:\\Users\\J\u00F6rg\\AppData\\Local\\com.tovrin.zenthraloader\\EBWebView::$INDEX_"
         "ALLOCATION\\x",
         false},
        {"C:\\Users\\J\u00F6rg\\AppData\\Local\\com.tovrin.zenthraloader\\EBWeb*\\x", false},
        {"C:\\Users\\J\u00F6rg\\AppData\\Local\\com.tovrin.zenthraloader\\EBWeb<\\x", false},
        // Outside the five folders, or not a whole path from a drive's root.
        {"C:\\Users\\J\u00F6rg\\AppData\\Roaming\\com.tovrin.zenthraloader-evil\\x", false},
        {"D:\\Users\\J\u00F6rg\\AppData\\Roaming\\com.tovrin.zenthraloader\\x", false},
        {"C:\\Windows\\System32\\config\\SAM", false},
        {"C:\\", false},
        {"C:Users\\J\u00F6rg\\AppData\\Roaming\\com.tovrin.zenthraloader\\x", false},
        {"\\Users\\J\u00F6rg\\AppData\\Roaming\\com.tovrin.zenthraloader\\x", false},
        {"/Users/J\u00F6rg/AppData/Roaming/com.tovrin.zenthraloader/x", false},
        {"Users\\J\u00F6rg\\AppData\\Roaming\\com.tovrin.zenthraloader\\x", false},
        {"\\\\?\\C:\\Users\\J\u00F6rg\\AppData\\Roaming\\com.tovrin.zenthraloader\\x", false},
        {"\\\\.\\C:\\Users\\J\u00F6rg\\AppData\\Roaming\\com.tovrin.zenthraloader\\x", false},
    };
    expect_decisions(folders, cases);
}

// Windows compares names by its own table of upper-case letters, which leaves a few letters apart
// from the ones they turn into elsewhere.
TEST(FileScope, WindowsLettersMatchInTheCasesWindowsTakesForOne) {
    // Single-letter folders under $APPCACHE and $APPLOG make each of their cases turn on one
    // letter.
    const auto folders = folders_of({
        {"$APPDATA", "C:\\\u0100\u0132\u0139\u014A\u0179\u0178\u00D6\\"
                     "\u0386\u0388\u038C\u038F\u03A3\\\u0400\u0416"},
        {"$APPCONFIG", "C:\\Users\\Isa\\Sara\\\u039F\u0394\u039F\u03A3"},
        {"$APPCACHE", "C:\\\u0130"},
        {"$APPLOG", "C:\\\u00D7"},
    });
    // Only the first two paths match; each refused one differs from its folder in one letter that
    // Windows does not take for the folder's.
    const Case cases[] = {
        {"C:\\\u0101\u0133\u013A\u014B\u017A\u00FF\u00F6\\"
         "\u03AC\u03AD\u03CC\u03CE\u03C3\\\u0450\u0436\\x",
         true},
        {"C:\\users\\isa\\sara\\\u03BF\u03B4\u03BF\u03C3\\x", true},
        {"C:\\Users\\\u0131sa\\Sara\\\u039F\u0394\u039F\u03A3\\x", false},
        {"C:\\Users\\Isa\\\u017Fara\\\u039F\u0394\u039F\u03A3\\x", false},
        {"C:\\Users\\Isa\\Sara\\\u03BF\u03B4\u03BF\u03C2\\x", false},
        {"C:\\\u0131\\x", false},
        {"C:\\i\\x", false},
        {"C:\\\u00F7\\x", false},
    };
    expect_decisions(folders, cases);
}

// A roaming folder redirected to a network share, under a Cyrillic user name.
TEST(FileScope, AFolderOnANetworkShareKeepsItsShare) {
    // The folder starts with two backslashes, so its server and share form a fixed prefix that a
    // path must repeat.
    const auto folders = folders_of({
        {"$APPDATA", "\\\\files\\home$\\\u0418\u0432\u0430\u043D\\AppData\\Roaming\\app"},
    });
    // Server, share and names match in any case and with forward slashes. A .. just below the
    // share is refused even though it comes back to the same folder, and so are a different
    // server, the UNC long-path prefix and a third leading backslash.
    const Case cases[] = {
        {"\\\\files\\home$\\\u0418\u0432\u0430\u043D\\AppData\\Roaming\\app\\p.json", true},
        {"//FILES/HOME$/\u0418\u0412\u0410\u041D/appdata/roaming/APP/p.json", true},
        {"\\\\files\\home$\\\u0418\u0432\u0430\u043D\\AppData\\Roaming\\apps\\p.json", false},
        {"\\\\files\\home$\\..\\home$\\\u0418\u0432\u0430\u043D\\AppData\\Roaming\\app\\p.json",
         false},
        {"\\\\other\\home$\\\u0418\u0432\u0430\u043D\\AppData\\Roaming\\app\\p.json", false},
        {"\\\\?\\UNC\\files\\home$\\\u0418\u0432\u0430\u043D\\AppData\\Roaming\\app\\p.json",
         false},
        {"\\\\\\files\\home$\\\u0418\u0432\u0430\u043D\\AppData\\Roaming\\app\\p.json", false},
    };
    expect_decisions(folders, cases);
}

TEST(FileScope, AnUnknownFolderVariableMatchesNothing) {
    const auto& scope = core::page_file_scope();
    // With only $APPCONFIG known, paths under it still pass; patterns naming other variables
    // simply match nothing.
    core::ScopeFolders only_config{{"$APPCONFIG", "/c"}};
    EXPECT_TRUE(core::check_file_scope(scope, only_config, "/c/x"));
    EXPECT_FALSE(core::check_file_scope(scope, only_config, "/d/x"));
    // An empty map refuses even the path allowed just above.
    EXPECT_FALSE(core::check_file_scope(scope, {}, "/c/x"));

    core::ScopeFolders only_windows_config{{"$APPCONFIG", "C:\\c"}};
    // A drive folder brings Windows matching, so a different case of the folder name is allowed.
    EXPECT_TRUE(core::check_file_scope(scope, only_windows_config, "c:\\C\\x"));
    EXPECT_FALSE(core::check_file_scope(scope, only_windows_config, "C:\\d\\x"));
    EXPECT_FALSE(core::check_file_scope(scope, {}, "C:\\c\\x"));

    // Nor does a folder that is no whole path.
    for (const char* folder : {"c", "C:c", "\\c", ""}) {
        // Relative, drive-relative, root-relative and empty folders match no path of any shape.
        core::ScopeFolders partial{{"$APPCONFIG", folder}};
        for (const char* path : {"c\\x", "C:c\\x", "\\c\\x", "C:\\c\\x", "/c/x"}) {
            EXPECT_FALSE(core::check_file_scope(scope, partial, path)) << folder << " " << path;
        }
    }
}

TEST(FileScope, PathGlobs) {
    struct GlobCase {
        const char *pattern, *path;
        bool matches;
    };
    // ** crosses separators and may match nothing after the slash, but that slash must still be
    // there. * and ? stay within one name, ? needs exactly one character, and a pattern without
    // wildcards must equal the whole path.
    const GlobCase cases[] = {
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
