/*
 * Tests text::utf8_lossy, is_valid_utf8 and trim on byte strings written as escapes.
 */
#include "text/utf8.h"

#include <gtest/gtest.h>

namespace {

using namespace text;

TEST(Utf8Lossy, ReplacesEachInvalidSequence) {
    struct Case {
        std::string input;
        std::string expected;
    } cases[] = {
        {"plain", "plain"},
        {"\xC3\xA9", "\xC3\xA9"},
        {"a\xFF"
         "b",
         "a\xEF\xBF\xBD"
         "b"},
        {"\xE2\x82", "\xEF\xBF\xBD"}, // cut-off sequence: one replacement
        {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"}, // encoded surrogate
        {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(utf8_lossy(c.input), c.expected);
        // An input counts as valid exactly when lossy decoding leaves it unchanged, so each row
        // tests both functions.
        EXPECT_EQ(is_valid_utf8(c.input), c.input == c.expected);
    }
}

TEST(Trim, RemovesUnicodeWhiteSpaceAtBothEnds) {
    EXPECT_EQ(trim(" \t1234\r\n"), "1234");
    // Splitting keeps the "a" from being taken into the preceding hex escape.
    EXPECT_EQ(trim("\xC2\xA0"
                   "a b"
                   "\xE3\x80\x80"),
              "a b"); // no-break and ideographic spaces
    EXPECT_EQ(trim("\xE2\x80\x8B"
                   "x"),
              "\xE2\x80\x8B"
              "x"); // zero-width space is not white
    EXPECT_EQ(trim(" \n "), "");
    EXPECT_EQ(trim(""), "");
}

} // namespace
