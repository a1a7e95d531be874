#include "core/version_text.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

using core::VersionNumbers;

TEST(ParseVersion, AcceptsDigitsBetweenDotsAfterPrefixAndWhiteSpace) {
    struct Case {
        const char* text;
        std::optional<VersionNumbers> numbers;
    } cases[] = {
        {"2.0.6", VersionNumbers{2, 0, 6}},
        {"2", VersionNumbers{2}},
        {" V2.3.0 ", VersionNumbers{2, 3, 0}},
        {"vV2", VersionNumbers{2}},
        {"vvv1.2", VersionNumbers{1, 2}},
        {"\xE3\x80\x80v1.2\xC2\xA0", VersionNumbers{1, 2}}, // ideographic and no-break spaces
        {"v 2.1", VersionNumbers{2, 1}}, // the blank after the prefix is trimmed per part
        {"2 . 1", VersionNumbers{2, 1}},
        {"+2.+01", VersionNumbers{2, 1}},
        {"02.01.007", VersionNumbers{2, 1, 7}},
        {"4294967295", VersionNumbers{4294967295u}},
        {"0000000000004294967295", VersionNumbers{4294967295u}},
        {"4294967296", std::nullopt},
        {"99999999999999999999999.1", std::nullopt},
        {"", std::nullopt},
        {"  ", std::nullopt},
        {"v", std::nullopt},
        {".2", std::nullopt},
        {"2.", std::nullopt},
        {"2..1", std::nullopt},
        {"2.1-beta", std::nullopt},
        {"-2", std::nullopt},
        {"++2", std::nullopt},
        {"+", std::nullopt},
        {"2+", std::nullopt},
        {"x2", std::nullopt},
        {"2.1 0", std::nullopt},
        {"\xEF\xBC\x92", std::nullopt}, // a full-width digit is no ASCII digit
    };
    for (const auto& c : cases) {
        EXPECT_EQ(core::parse_version(c.text), c.numbers) << '"' << c.text << '"';
    }
}

TEST(StripVersionPrefix, RemovesOnlyLeadingLetterV) {
    EXPECT_EQ(core::strip_version_prefix("vV2"), "2");
    EXPECT_EQ(core::strip_version_prefix("v 2.1"), " 2.1");
    EXPECT_EQ(core::strip_version_prefix(" v2"), " v2");
    EXPECT_EQ(core::strip_version_prefix("2v"), "2v");
    EXPECT_EQ(core::strip_version_prefix("vvv"), "");
}

TEST(CleanVersionText, TrimsThenStripsAndKeepsInnerBlanks) {
    EXPECT_EQ(core::clean_version_text(" V2.3.0 "), "2.3.0");
    EXPECT_EQ(core::clean_version_text("\tv 2.1"), " 2.1");
    EXPECT_EQ(core::clean_version_text("+02.1"), "+02.1");
}

TEST(VersionIsNewer, ComparesNumberByNumberWithMissingNumbersAsZero) {
    struct Case {
        const char* latest;
        const char* current;
        bool newer;
    } cases[] = {
        {"2.0.6", "2.0.6", false}, {"2.0.6.0", "2.0.6", false},  {"2.0.6.1", "2.0.6", true},
        {"2.1", "2.0.6", true},    {"2.0.10", "2.0.6", true},    {"10.0.0", "2.0.6", true},
        {"2", "2.0.6", false},     {"2.0.5", "2.0.6", false},    {"1.99.99", "2.0.6", false},
        {"v2.1", "2.0.6", true},   {"2.1-beta", "2.0.6", false}, {"3", "garbage", false},
        {"", "2.0.6", false},      {"2.0.6", "2.0", true},       {"4294967295", "2.0.6", true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(core::version_is_newer(c.latest, c.current), c.newer)
            << c.latest << " vs " << c.current;
    }
}

} // namespace
