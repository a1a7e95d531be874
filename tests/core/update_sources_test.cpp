/*
 * Tests the two pure readers of update sources. find_dezuro_version looks for a version inside a
 * parsed JSON feed, and scan_download_page picks a version out of page text. The feed rows pin
 * down the search order: the first existing entry for the program under its own key, then
 * programmes, then programs; next the object's own version; then the lists updates, items and
 * data. Arrays are searched only through an element that names the program. The page rows pin down
 * the word match, the 40-character window after it and the three-part rule.
 */
#include "core/update_sources.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

using core::Json;

// Gives an empty std::optional<std::string> for rows that expect no version.
std::optional<std::string> none() {
    return std::nullopt;
}

// In an array, the first element whose name value matches decides alone, even without a version,
// and other elements are not searched. Names compare without ASCII case and without trimming. A
// non-string or non-matching value under one key does not stop the check of later keys such as
// program. A version string is cleaned, so " V2.3.0 " gives "2.3.0". A version that fails to
// parse, such as "2.1-beta", lets the search go on.
TEST(FindDezuroVersion, SearchesTheFeedShapes) {
    struct Case {
        const char* name;
        const char* feed;
        std::optional<std::string> version;
    } cases[] = {
        {"entry with prefixed version", R"({"dezuro": {"version": " V2.3.0 "}})", "2.3.0"},
        {"array: the element naming this program",
         R"([{"slug": "other", "version": "9.9.9"}, {"name": "Corvel Loader", "version": "2.1.0"}])",
         "2.1.0"},
        {"array: the program's full name",
         R"([{"slug": "other", "version": "9.9.9"}, {"name": "Corvel Dezuro", "version": "2.1.0"}])",
         "2.1.0"},
        {"array: names compared without ASCII case", R"([{"slug": "DeZuRo", "version": "2.1.0"}])",
         "2.1.0"},
        {"array: keys looked at beyond the first",
         R"([{"slug": 5, "id": "x", "key": "y", "programme": "z", "program": "dezuro",
              "version": "2.2.0"}])",
         "2.2.0"},
        {"array: the first naming element decides even without a version",
         R"([{"slug": "dezuro"}, {"slug": "dezuro", "version": "2.1.0"}])", none()},
        {"array: names are not trimmed", R"([{"slug": " dezuro", "version": "2.1.0"}])", none()},
        {"array: no element names this program",
         R"([{"slug": "loader", "version": "2.1.0"}, {"name": "other", "version": "3.0.0"}])",
         none()},
        {"array: elements are not searched otherwise", R"([{"dezuro": {"version": "2.1.0"}}])",
         none()},
        {"array: a naming element searched as an object",
         R"([{"name": "dezuro", "updates": {"version": "2.5.0"}}])", "2.5.0"},
        {"the entry comes before the object's own version",
         R"({"version": "2.1.0", "dezuro": {"version": "2.2.0"}})", "2.2.0"},
        {"only the first existing entry is searched",
         R"({"dezuro": {"name": "x"}, "programmes": {"dezuro": {"version": "2.4.0"}},
             "version": "2.1.0"})",
         "2.1.0"},
        {"programmes before programs",
         R"({"programs": {"dezuro": {"version": "3.0.0"}},
             "programmes": {"dezuro": {"version": "2.4.0"}}})",
         "2.4.0"},
        {"programs when programmes has no entry",
         R"({"programmes": {"other": {}}, "programs": {"dezuro": {"version": "3.0.0"}}})", "3.0.0"},
        {"programmes that is no object is passed over",
         R"({"programmes": [{"dezuro": {"version": "2.4.0"}}],
             "programs": {"dezuro": {"version": "3.0.0"}}})",
         "3.0.0"},
        {"an entry of any kind blocks the groups",
         R"({"dezuro": "2.9.0", "programmes": {"dezuro": {"version": "2.4.0"}}})", none()},
        {"an unusable version moves on to the lists",
         R"({"version": "2.1-beta", "data": {"version": "2.1.0"}})", "2.1.0"},
        {"lists in order updates, items, data",
         R"({"data": {"version": "3.0.0"}, "items": {"version": "2.0.0"},
             "updates": {"version": "1.0.0"}})",
         "1.0.0"},
        {"a list without a version gives way to the next",
         R"({"updates": [], "items": [{"slug": "dezuro", "version": "v2.7"}]})", "2.7"},
        {"a version that is no string", R"({"version": 2})", none()},
        {"a scalar feed", R"("2.1.0")", none()},
        {"null", "null", none()},
    };
    // Each feed is parsed first, so every row stands for a JSON document rather than raw text.
    for (const auto& c : cases) {
        EXPECT_EQ(core::find_dezuro_version(Json::parse(c.feed)), c.version) << c.name;
    }
}

// 100000 nested entries, each holding the next, with the version only in the innermost object. The
// test passes only if both parsing and the search handle that depth.
TEST(FindDezuroVersion, ADeeplyNestedFeedIsSearchedToTheBottom) {
    constexpr int depth = 100'000;
    std::string feed;
    // The depth closing braces appended below match these openings one for one; the innermost
    // object closes itself.
    for (int i = 0; i < depth; ++i) {
        feed += R"({"dezuro":)";
    }
    feed += R"({"version": "2.8.0"})";
    feed += std::string(depth, '}');
    EXPECT_EQ(core::find_dezuro_version(Json::parse(feed)), "2.8.0");
}

// Concatenates count copies of text; a count of zero or less gives an empty string.
std::string repeated(const std::string& text, int count) {
    std::string out;
    for (int i = 0; i < count; ++i) {
        out += text;
    }
    return out;
}

// Each occurrence of the word, matched without case and even inside another word, opens a window
// of 40 characters. In that window the first digit run decides, and it must form exactly three
// dot-separated numbers, each within 32 unsigned bits. Leading zeros are dropped and a trailing
// full stop is allowed. The greatest version across all occurrences wins, and the next search
// starts after the previous word.
TEST(ScanDownloadPage, KeepsTheGreatestThreePartVersionAfterTheWord) {
    struct Case {
        const char* name;
        std::string page;
        std::optional<std::string> version;
    } cases[] = {
        {"the greater of two", "<p>Dezuro v2.0.10</p> and later dezuro 2.1.0", "2.1.0"},
        {"the greatest is kept whatever its place", "dezuro 3.0.0, dezuro 2.9.9", "3.0.0"},
        {"the first digit run decides", "Dezuro for Windows 10, version 2.1.0", none()},
        {"four parts", "dezuro 2.1.0.5", none()},
        {"two parts", "dezuro 2.1", none()},
        {"trailing full stop", "dezuro v2.1.0.", "2.1.0"},
        {"empty part", "dezuro 1..2", none()},
        {"leading zeros dropped", "DEZURO 02.01.007", "2.1.7"},
        {"a number too large", "dezuro 4294967296.0.0 dezuro 1.0.0", "1.0.0"},
        {"upper case word", "DEZURO-2.3.4", "2.3.4"},
        {"no word", "version 2.1.0", none()},
        {"no digit after the word", "dezuro", none()},
        {"the word inside another", "xdezurox 5.6.7", "5.6.7"},
        {"version ending exactly at the 40th character", "dezuro" + std::string(35, ' ') + "2.1.0",
         "2.1.0"},
        {"version beyond the 40 characters", "dezuro" + std::string(40, ' ') + "2.1.0", none()},
        {"a run cut by the window's end becomes 2.1", "dezuro" + std::string(36, ' ') + "2.1.0",
         none()},
        {"characters, not bytes", "dezuro" + repeated("\xC3\xA9", 35) + "2.1.0", "2.1.0"},
        {"four-byte characters count once", "dezuro" + repeated("\xF0\x9F\x98\x80", 35) + "2.1.0",
         "2.1.0"},
        // U+0130 lower-cases into two characters, so 17 of them fill 34 places and 18 fill 36.
        {"dotted capital I counts twice (fits)", "dezuro" + repeated("\xC4\xB0", 17) + "2.1.0",
         "2.1.0"},
        {"dotted capital I counts twice (cut)", "dezuro" + repeated("\xC4\xB0", 18) + "2.1.0",
         none()},
        {"the next search starts after the previous word", "dezurodezuro 1.2.3", "1.2.3"},
        {"invalid bytes are one character each", "dezuro" + std::string(35, '\xFF') + "2.1.0",
         "2.1.0"},
    };
    // After the word, 35 spaces plus "2.1.0" fill exactly 40 characters; with 36 spaces only "2.1"
    // is inside, which has two parts and is refused. Counting is by characters after lowercasing:
    // two- and four-byte sequences count once and invalid bytes once each. U+0130 counts twice, so
    // 17 of them fit (34 + 5 = 39) and 18 do not (36 + 5 = 41).
    for (const auto& c : cases) {
        EXPECT_EQ(core::scan_download_page(c.page), c.version) << c.name;
    }
}

} // namespace
