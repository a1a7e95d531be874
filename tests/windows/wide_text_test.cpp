/*
 * Checks UTF-8/UTF-16 conversion in both directions: a round trip in which the four-byte sequence
 * becomes a surrogate pair, and malformed input on either side turning into U+FFFD rather than
 * failing.
 */
#include "platform/windows/wide_text.h"

#include <gtest/gtest.h>

namespace {

using platform::windows::utf8_from_wide;
using platform::windows::wide_from_utf8;

TEST(WideText, RoundTripsEveryPlane) {
    std::string text = "plain, \xC3\xA9t\xC3\xA9, \xE6\x97\xA5\xE6\x9C\xAC, \xF0\x9F\x98\x80";
    std::wstring wide = wide_from_utf8(text);
    EXPECT_EQ(wide, std::wstring(L"plain, \u00E9t\u00E9, \u65E5\u672C, ") + L"\xD83D\xDE00");
    EXPECT_EQ(utf8_from_wide(wide), text);
}

TEST(WideText, UnpairedSurrogatesBecomeReplacementCharacters) {
    const std::string fffd = "\xEF\xBF\xBD";
    // A lone high surrogate, a lone low surrogate and a high surrogate at the very end each become
    // one replacement character.
    EXPECT_EQ(utf8_from_wide(std::wstring{L'a', wchar_t(0xD800), L'b'}), "a" + fffd + "b");
    EXPECT_EQ(utf8_from_wide(std::wstring{wchar_t(0xDC00)}), fffd);
    EXPECT_EQ(utf8_from_wide(std::wstring{L'x', wchar_t(0xD83D)}), "x" + fffd);
}

TEST(WideText, InvalidUtf8BecomesReplacementCharacters) {
    EXPECT_EQ(wide_from_utf8("a\xFF"
                             "b"),
              L"a\uFFFDb");
    EXPECT_EQ(wide_from_utf8("\xE6\x97"), L"\uFFFD");                 // cut short
    // Each byte of an encoded surrogate gives its own U+FFFD, three in all, while the cut-short
    // sequence above gives one.
    EXPECT_EQ(wide_from_utf8("\xED\xA0\x80"), L"\uFFFD\uFFFD\uFFFD"); // encoded surrogate
    // The embedded NUL survives, so conversion follows the string's length, not a terminator.
    EXPECT_EQ(wide_from_utf8(std::string("a\0b", 3)), std::wstring(L"a\0b", 3));
}

} // namespace
