/*
 * Checks the table of page command grants and the checks built on it. page_grant_table lists
 * plugin command keys, each with entries that give an execution context and window or webview
 * label patterns. check_page_grant finds the key and matches the caller against those entries with
 * glob_matches. A refusal answers an ACL message naming the full key.
 */
#include "core/page_grants.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>

namespace {

// Window label, webview label, then a flag; the refusal cases show that a false flag is refused
// even with matching labels.
const core::PageCaller main_page{"main", "main", true};

// Keys are unique and all start with plugin:. 69 keys have one entry and 55 have two, 124 in all.
TEST(PageGrants, TableHoldsEveryKeyOnceWithOneOrTwoEntries) {
    auto table = core::page_grant_table();
    std::set<std::string_view> keys;
    std::map<std::size_t, int> by_entry_count;
    for (const auto& grant : table) {
        EXPECT_TRUE(keys.insert(grant.key).second) << grant.key;
        EXPECT_TRUE(grant.key.starts_with("plugin:")) << grant.key;
        ++by_entry_count[grant.entries.size()];
    }
    EXPECT_EQ(table.size(), 124u);
    EXPECT_EQ(by_entry_count[1], 69);
    EXPECT_EQ(by_entry_count[2], 55);
}

TEST(PageGrants, PluginCountsMatchTheirGroups) {
    std::map<std::string, int> per_plugin;
    for (const auto& grant : core::page_grant_table()) {
        auto bar = grant.key.find('|');
        // Offset 7 is the length of "plugin:", so the plugin name is the text between that prefix
        // and the bar.
        ++per_plugin[std::string(grant.key.substr(7, bar - 7))];
    }
    EXPECT_EQ(per_plugin, (std::map<std::string, int>{{"app", 8},
                                                      {"event", 4},
                                                      {"window", 32},
                                                      {"webview", 4},
                                                      {"image", 5},
                                                      {"menu", 22},
                                                      {"path", 8},
                                                      {"resources", 1},
                                                      {"tray", 12},
                                                      {"dialog", 3},
                                                      {"notification", 17},
                                                      {"fs", 7},
                                                      {"shell", 1}}));
}

TEST(PageGrants, WindowCommandsThatThePageUsesHaveOneEntry) {
    auto table = core::page_grant_table();
    for (std::string_view key : {"plugin:window|close", "plugin:window|hide", "plugin:window|show",
                                 "plugin:window|set_focus", "plugin:dialog|message"}) {
        // The lookup compares each grant's key member, by projection, with the string.
        auto grant = std::ranges::find(table, key, &core::PageGrant::key);
        ASSERT_NE(grant, table.end()) << key;
        EXPECT_EQ(grant->entries.size(), 1u) << key;
    }
    for (std::string_view key : {"plugin:window|title", "plugin:dialog|open",
                                 "plugin:fs|read_text_file_lines_next", "plugin:tray|new"}) {
        auto grant = std::ranges::find(table, key, &core::PageGrant::key);
        ASSERT_NE(grant, table.end()) << key;
        EXPECT_EQ(grant->entries.size(), 2u) << key;
    }
}

TEST(PageGrants, GrantedCommandsPassForTheMainWindow) {
    auto table = core::page_grant_table();
    for (std::string_view key :
         {"plugin:window|hide", "plugin:event|listen", "plugin:event|unlisten",
          "plugin:dialog|open", "plugin:dialog|save", "plugin:dialog|message",
          "plugin:notification|notify", "plugin:notification|request_permission"}) {
        EXPECT_TRUE(core::check_page_grant(table, key, main_page).has_value()) << key;
    }
}

// Key matching is exact and case-sensitive with no trimming, and a label must match the whole
// pattern, so "mainx" fails against main. Every refusal uses the same message form.
TEST(PageGrants, RefusalsNameTheFullKey) {
    struct Case {
        std::string_view key;
        core::PageCaller caller;
    };
    const Case cases[] = {
        {"plugin:window|destroy", main_page},
        {"plugin:window|set_title", main_page},
        {"plugin:window|HIDE", main_page},
        {"plugin:window|hide ", main_page},
        {"plugin:window|hide", {"settings", "settings", true}},
        {"plugin:window|hide", {"mainx", "mainx", true}},
        {"plugin:window|hide", {"main", "main", false}},
        {"plugin:", main_page},
    };
    for (const auto& c : cases) {
        auto result = core::check_page_grant(core::page_grant_table(), c.key, c.caller);
        ASSERT_FALSE(result.has_value()) << c.key;
        EXPECT_EQ(result.error(), "Command " + std::string(c.key) + " not allowed by ACL");
    }
}

// An entry with no window patterns but a webview pattern accepts any window label once the webview
// label matches.
TEST(PageGrants, AWebviewLabelPatternAloneIsEnough) {
    static constexpr std::string_view webviews[] = {"side-*"};
    static constexpr core::GrantEntry entries[] = {{core::ExecutionContext::local, {}, webviews}};
    static constexpr core::PageGrant table[] = {{"plugin:x|y", entries}};
    EXPECT_TRUE(core::check_page_grant(table, "plugin:x|y", {"other", "side-1", true}));
    EXPECT_FALSE(core::check_page_grant(table, "plugin:x|y", {"other", "main", true}));
}

TEST(PageGrants, GlobPatterns) {
    struct Case {
        std::string_view pattern, text;
        bool matches;
    };
    // * matches any run of characters, including none, and ? exactly one. The pattern must cover
    // the whole text, so "main" does not match "main2".
    const Case cases[] = {
        {"main", "main", true},   {"main", "Main", false},  {"main", "main2", false},
        {"main", "", false},      {"m*", "main", true},     {"*n", "main", true},
        {"m?in", "main", true},   {"m?in", "min", false},   {"*", "", true},
        {"a*b*c", "aXbYc", true}, {"a*b*c", "aXbY", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(core::glob_matches(c.pattern, c.text), c.matches) << c.pattern << " " << c.text;
    }
}

TEST(PageGrants, FrameworkCommandsAreTheOnesWithThePrefix) {
    EXPECT_TRUE(core::is_framework_command("plugin:window|hide"));
    EXPECT_FALSE(core::is_framework_command("launch_program"));
    // The prefix check is case-sensitive.
    EXPECT_FALSE(core::is_framework_command("Plugin:window|hide"));
    EXPECT_EQ(core::granted_but_not_available("plugin:fs|exists"),
              "Command plugin:fs|exists is granted but not available in this build");
}

} // namespace
