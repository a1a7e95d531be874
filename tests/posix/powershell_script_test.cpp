#include "core/launch.h"
#include "standins/launch_script.h"
#include "standins/powershell_script.h"

#include <gtest/gtest.h>

namespace {

using standins::ps::Token;
using standins::ps::TokenKind;

// Prefixes each token with its kind (s string, w word, y symbol, anything else p), so a whole
// token list compares as one vector; a string token holding a b becomes "s:a b".
std::vector<std::string> strings_of(const std::vector<Token>& tokens) {
    std::vector<std::string> values;
    for (const auto& token : tokens) {
        const char* kind = token.kind == TokenKind::string   ? "s:"
                           : token.kind == TokenKind::word   ? "w:"
                           : token.kind == TokenKind::symbol ? "y:"
                                                             : "p:";
        values.push_back(kind + token.text);
    }
    return values;
}

// A doubled quote of any single-quote kind stands for one quote of that kind, so '''' is a string
// holding one straight quote. Double typographic quotes inside a single-quoted string are plain
// text. An opening ( and the brackets [ ] { } come out as symbols, while ) and @( come out as
// punctuation.
TEST(PowershellTokens, EveryKindOfSingleQuoteEndsAStringUnlessDoubled) {
    struct Case {
        std::string script;
        std::vector<std::string> tokens;
    } cases[] = {
        {"'a b'", {"s:a b"}},
        {"'it''s'", {"s:it's"}},
        {"''", {"s:"}},
        {"''''", {"s:'"}},
        {"'a\u2019\u2019b'", {"s:a\u2019b"}},
        {"'a\u2018\u2018b\u201A\u201Ac\u201B\u201Bd'", {"s:a\u2018b\u201Ac\u201Bd"}},
        {"\u2019x\u2019", {"s:x"}},
        // Left single, a typographic quote ends the string and the rest becomes code.
        {"'a\u2019 b", {"s:a", "w:b"}},
        {"'\u201C\u201D\"'", {"s:\u201C\u201D\""}},
        {"$p.Id  \t-Verb", {"w:$p.Id", "w:-Verb"}},
        {"$x = @('a','b'); $x", {"w:$x", "p:=", "p:@(", "s:a", "p:,", "s:b", "p:)", "p:;", "w:$x"}},
        {"[A.B]::C('x'); if ($i -eq $null) { exit 1 }",
         {"y:[", "w:A.B", "y:]", "w:::C", "y:(", "s:x", "p:)", "p:;", "w:if", "y:(", "w:$i",
          "w:-eq", "w:$null", "p:)", "y:{", "w:exit", "w:1", "y:}"}},
    };
    for (const auto& c : cases) {
        auto tokens = standins::ps::tokenize(c.script);
        ASSERT_TRUE(tokens.has_value()) << c.script << ": " << tokens.error();
        EXPECT_EQ(strings_of(*tokens), c.tokens) << c.script;
    }
}

// Unclosed strings, double-quoted strings and line breaks are refused; "'a''" fails because the
// doubled quote leaves the string open.
TEST(PowershellTokens, RefusesWhatTheHostNeverWrites) {
    for (std::string script : {"'open", "'a''", "\"double $x\"", "a\nb", "a\r\nb"}) {
        EXPECT_FALSE(standins::ps::tokenize(script).has_value()) << script;
    }
}

TEST(LaunchScript, ReadsBackWhatTheHostWrote) {
    struct Case {
        std::string path;
        std::string args;
        std::optional<std::string> cwd;
        bool run_as_admin;
    } cases[] = {
        {"C:\\Tools\\rig.exe", "--port 7 \"my log.txt\"", std::nullopt, true},
        {"/tmp/it's a \u2019quoted\u2019 \u2018dir\u201B/worker.exe", "it's \u201Ahere\u201B",
         "/tmp/Bob's \u2019 place", false},
        {"a.exe", "", "D:\\Work", false},
        {"'; Remove-Item -Recurse C:\\; '", "\u2019; calc; \u2019 ''", std::nullopt, false},
        {"", "", std::nullopt, false},
        {"/tmp/Rig [2]/rig*?.exe", "\"C:\\My Files\\\" \"x y\\\\\" [1] `a", "/tmp/Rig [2] `x`",
         false},
        {"C:\\rig.exe", "\"a\tb\" \\\\server\\ \"\xC3\xA9 \xE6\x97\xA5\"", "D:\\", false},
    };
    // Each case goes through the same split and build steps the host uses, so the arguments are
    // compared as split tokens and not as the raw text.
    for (const auto& c : cases) {
        auto tokens = core::split_launch_arguments(c.args);
        std::string script = core::build_launch_script(c.path, tokens, c.cwd, c.run_as_admin);
        auto lexed = standins::ps::tokenize(script);
        ASSERT_TRUE(lexed.has_value()) << script;
        ASSERT_TRUE(standins::is_launch_script(*lexed));
        auto call = standins::parse_launch_script(*lexed);
        ASSERT_TRUE(call.has_value()) << script << ": " << call.error();
        EXPECT_EQ(call->file_path, c.path);
        EXPECT_EQ(call->arguments, tokens);
        EXPECT_EQ(call->working_directory, c.cwd);
        EXPECT_EQ(call->run_as, c.run_as_admin);
    }
}

// The items are read as Start-Process joins them into one command line and the program splits it
// again. A blank outside double quotes splits an item, two backslashes before a closing quote
// become one, and one backslash keeps the quote as text. An empty item vanishes, while a quoted
// empty item stays.
TEST(LaunchScript, ReadsTheItemsAsStartProcessJoinsThem) {
    struct Case {
        std::string items;
        std::vector<std::string> arguments;
    } cases[] = {
        // Unquoted, a blank splits an item, as on Windows.
        {"'my log.txt'", {"my", "log.txt"}},
        {"'\"my log.txt\"','x'", {"my log.txt", "x"}},
        {"'\"C:\\My Files\\\"'", {"C:\\My Files\""}},
        {"'\"C:\\My Files\\\\\"'", {"C:\\My Files\\"}},
        {"'a','','b'", {"a", "b"}},
        {"'\"\"'", {""}},
    };
    for (const auto& c : cases) {
        std::string script =
            "$p = Start-Process -FilePath 'a' -PassThru -ArgumentList @(" + c.items + "); $p.Id";
        auto call = standins::parse_launch_script(standins::ps::tokenize(script).value());
        ASSERT_TRUE(call.has_value()) << script << ": " << call.error();
        EXPECT_EQ(call->arguments, c.arguments) << script;
    }
}

// A backtick escapes wildcard characters and itself, so 'a```b`' reads as a`b`. A path with an
// unescaped *, ? or [ is refused with an error naming a wildcard pattern.
TEST(LaunchScript, ReadsPathsAsWildcardPatterns) {
    struct Case {
        std::string script;
        std::optional<std::string> file_path;
        std::optional<std::string> working_directory;
    } cases[] = {
        {"$p = Start-Process -FilePath 'a`[1`].exe' -PassThru -WorkingDirectory 'D:\\x`*`?`]' "
         "; $p.Id",
         "a[1].exe", "D:\\x*?]"},
        {"$p = Start-Process -FilePath 'a```b`' -PassThru; $p.Id", "a`b`", std::nullopt},
        // An unescaped pattern would match other files or none; the stand-in expands none.
        {"$p = Start-Process -FilePath 'a[1].exe' -PassThru; $p.Id", std::nullopt, std::nullopt},
        {"$p = Start-Process -FilePath 'a' -PassThru -WorkingDirectory 'D:\\Rig [2]'; $p.Id",
         std::nullopt, std::nullopt},
        {"$p = Start-Process -FilePath '*.exe' -PassThru; $p.Id", std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        auto call = standins::parse_launch_script(standins::ps::tokenize(c.script).value());
        // The parse must fail exactly for the cases that give no file path.
        ASSERT_EQ(call.has_value(), c.file_path.has_value()) << c.script;
        if (call) {
            EXPECT_EQ(call->file_path, c.file_path);
            EXPECT_EQ(call->working_directory, c.working_directory);
        } else {
            EXPECT_NE(call.error().find("wildcard pattern"), std::string::npos) << call.error();
        }
    }
}

// Each refused script still tokenizes, so the refusal comes from the parser. The scripts lack
// -PassThru or -FilePath, add a switch, repeat -FilePath, add trailing commands, leave out commas
// or quotes between items, or drop the final $p.Id.
TEST(LaunchScript, RefusesOtherScripts) {
    for (std::string script : {
             "$p = Start-Process -FilePath 'a' ; $p.Id",
             "$p = Start-Process -PassThru; $p.Id",
             "$p = Start-Process -FilePath 'a' -PassThru -Verb Open; $p.Id",
             "$p = Start-Process -FilePath 'a' -PassThru -Wait; $p.Id",
             "$p = Start-Process -FilePath 'a' -FilePath 'b' -PassThru; $p.Id",
             "$p = Start-Process -FilePath 'a' -PassThru; $p.Id; Remove-Item x",
             "$p = Start-Process -FilePath 'a' -PassThru -ArgumentList @('x' 'y'); $p.Id",
             "$p = Start-Process -FilePath 'a' -PassThru -ArgumentList @(x); $p.Id",
             "$p = Start-Process -FilePath 'a' -PassThru",
         }) {
        auto tokens = standins::ps::tokenize(script);
        ASSERT_TRUE(tokens.has_value()) << script;
        EXPECT_FALSE(standins::parse_launch_script(*tokens).has_value()) << script;
    }
    auto other = standins::ps::tokenize("Get-Process; 1");
    EXPECT_FALSE(standins::is_launch_script(*other));
}

} // namespace
