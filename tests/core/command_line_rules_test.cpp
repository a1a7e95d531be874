/*
 * Tests quote_argument and split_arguments, which write and read an argument line under the
 * runtime's rules for blanks, tabs, quotation marks and backslashes. Quotes are added only where a
 * blank, a tab or an empty argument needs them. The round-trip test joins quoted items with single
 * blanks and requires the splitter to give back every token.
 */
#include "core/command_line_rules.h"

#include <gtest/gtest.h>

namespace {

using core::command_line::quote_argument;
using core::command_line::split_arguments;
using Arguments = std::vector<std::string>;

TEST(QuoteArgument, QuotesOnlyWhatTheSplitterWouldOtherwiseBreak) {
    struct Case {
        std::string argument;
        std::string written;
    } cases[] = {
        {"plain", "plain"},
        {"", "\"\""},
        {"my log.txt", "\"my log.txt\""},
        {"a\tb", "\"a\tb\""},
        // Backslashes mean nothing unless a quotation mark follows them.
        {"C:\\dir\\", "C:\\dir\\"},
        {"\\\\server\\share", "\\\\server\\share"},
        {"C:\\My Files\\", "\"C:\\My Files\\\\\""},
        {"x \\\\", "\"x \\\\\\\\\""},
        {"say\"hi\"", "say\\\"hi\\\""},
        {"a\\\"b", "a\\\\\\\"b"},
        {"line\nbreak", "line\nbreak"},
        {"\xC3\xA9t\xC3\xA9 \xE6\x97\xA5", "\"\xC3\xA9t\xC3\xA9 \xE6\x97\xA5\""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(quote_argument(c.argument), c.written) << c.argument;
    }
}

TEST(SplitArguments, FollowsTheRuntimesRules) {
    struct Case {
        std::string line;
        Arguments arguments;
    } cases[] = {
        {"", {}},
        {" \t ", {}},
        {"a  b\tc", {"a", "b", "c"}},
        {"\"a b\" c", {"a b", "c"}},
        {"\"\"", {""}},
        {"a \"\" b", {"a", "", "b"}},
        {"a\"b c\"d", {"ab cd"}},
        {"\"open to the end", {"open to the end"}},
        {"C:\\dir\\ x", {"C:\\dir\\", "x"}},
        {"\"C:\\My Files\\\\\"", {"C:\\My Files\\"}},
        {"a\\\\\\\"b", {"a\\\"b"}},
        {"a\\\\\"b c\"", {"a\\b c"}},
        {"\"say \"\"hi\"\"\"", {"say \"hi\""}},
        {"trailing\\\\", {"trailing\\\\"}},
        // Only blanks and tabs separate: other white space belongs to the argument.
        {"a\nb \xC2\xA0", {"a\nb", "\xC2\xA0"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(split_arguments(c.line), c.arguments) << c.line;
    }
}

// What Start-Process does with its items: joins them with single blanks, quotes added by nobody.
TEST(SplitArguments, QuotedItemsJoinedWithBlanksGiveBackEveryToken) {
    // The tokens hit several rules at once: blanks, trailing backslashes, a lone quote, escaped
    // quotes, an empty item, shell characters and non-ASCII text.
    Arguments tokens = {"--port",
                        "7",
                        "my log.txt",
                        "C:\\My Files\\",
                        "C:\\My Files\\\\",
                        "tab\there",
                        "\\\\server\\share\\",
                        "a\\\\b",
                        "it's",
                        "\"",
                        "x \\\"y\\\" \\",
                        "",
                        "&|<>^%PATH%",
                        "\xC3\xA9t\xC3\xA9 \xE6\x97\xA5\xE6\x9C\xAC \xF0\x9F\x98\x80"};
    std::string line;
    // One blank goes between items and none before the first, as Start-Process joins them.
    for (const auto& token : tokens) {
        line += (line.empty() ? "" : " ") + quote_argument(token);
    }
    EXPECT_EQ(split_arguments(line), tokens) << line;
    // Without the quoting a blank or a trailing backslash would cut the token apart.
    EXPECT_EQ(split_arguments("my log.txt"), (Arguments{"my", "log.txt"}));
    // Unquoted, the last backslash escapes the closing quote, so the quote ends up inside the
    // argument.
    EXPECT_EQ(split_arguments("\"C:\\My Files\\\""), (Arguments{"C:\\My Files\""}));
}

} // namespace
