/*
 * Tests the PowerShell helpers: quote doubling for single-quoted strings, backtick escaping of
 * wildcard characters, running a script through the process ops, and decoding plus trimming a
 * tool's output. The run and output tests build a test context over a temporary roaming folder and
 * swap its process ops for scripted ones. Results queued with script() answer the runs in order,
 * and runs() records each tool name with its arguments for comparison.
 */
#include "core/powershell.h"

#include "support/fake_processes.h"
#include "support/temp_dir.h"
#include "support/test_context.h"

#include <gtest/gtest.h>

namespace {

using testing_support::exited;
using testing_support::ToolRun;

TEST(EscapeSingleQuotes, DoublesEveryQuoteThatCanEndAPowerShellString) {
    struct Case {
        std::string input;
        std::string expected;
    } cases[] = {
        {"", ""},
        {"C:\\Tools\\rig.exe", "C:\\Tools\\rig.exe"},
        {"C:\\O'Neil\\app.exe", "C:\\O''Neil\\app.exe"},
        {"it's", "it''s"},
        {"''", "''''"},
        {"'", "''"},
        {"it\u2019s", "it\u2019\u2019s"},
        {"\u2018a\u2019 \u201Ab\u201B", "\u2018\u2018a\u2019\u2019 \u201A\u201Ab\u201B\u201B"},
        // Neighbours of the quote block and other quotation marks stay as they are.
        {"\u2017\u201C\u201D\"`$", "\u2017\u201C\u201D\"`$"},
        // A cut-off sequence is no quote.
        {"x\xE2\x80", "x\xE2\x80"},
    };
    // The input is streamed into the failure message so that a broken row can be picked out of the
    // table.
    for (const auto& c : cases) {
        EXPECT_EQ(core::escape_single_quotes(c.input), c.expected) << c.input;
    }
}

TEST(RunPowershellScript, PassesTheScriptAsTheFourthArgumentAndRelaysTheResult) {
    testing_support::TempDir roaming;
    core::Context context = testing_support::make_test_context(roaming.path);
    testing_support::FakeProcesses processes;
    context.ops.processes = processes.ops();
    // Two results are queued: an exit with code 3 and both streams, then a start failure. The
    // first call must pass the exit unchanged, and the second must give the failure text as its
    // error.
    processes.script(exited(3, "out", "err"));
    processes.script(std::unexpected(std::string("program not found")));

    auto ran = core::run_powershell_script(context, "$p = 1; $p");
    ASSERT_TRUE(ran.has_value());
    EXPECT_EQ(ran->exit_code, 3);
    EXPECT_EQ(ran->out, "out");
    EXPECT_EQ(ran->err, "err");
    EXPECT_EQ(core::run_powershell_script(context, "x").error(), "program not found");

    // Both runs use the same fixed flags, with the script text as the fourth argument, passed as
    // it was given.
    std::vector<ToolRun> expected = {
        {"powershell", {"-NoProfile", "-NonInteractive", "-Command", "$p = 1; $p"}},
        {"powershell", {"-NoProfile", "-NonInteractive", "-Command", "x"}},
    };
    EXPECT_EQ(processes.runs(), expected);
}

TEST(OutputText, DecodesAsThePlatformsToolsWriteAndTrims) {
    testing_support::TempDir roaming;
    core::Context context = testing_support::make_test_context(roaming.path);
    testing_support::FakeProcesses processes;
    context.ops.processes = processes.ops();
    // The leading blank and the trailing CR LF both go, so " 1234\r\n" gives "1234".
    EXPECT_EQ(core::output_text(context, " 1234\r\n"), "1234");
    // A byte that is not valid UTF-8 decodes to the replacement character U+FFFD, encoded as EF BF
    // BD, and the line feed after it is trimmed.
    EXPECT_EQ(core::output_text(context, "\xFF"
                                         "a\n"),
              "\xEF\xBF\xBD"
              "a");
    // Only the two ends are trimmed; the CR LF between the lines stays.
    EXPECT_EQ(core::output_text(context, "line one\r\nline two\r\n"), "line one\r\nline two");

    // Tools that write a single-byte code page: the trim runs on the decoded text, so a no-break
    // space (0xFF in the DOS Latin code pages) at the end goes too.
    processes.state->decode = testing_support::decode_code_page_850_sample;
    EXPECT_EQ(core::output_text(context, "Zugriff verweigert: \x84\xFF\r\n"),
              "Zugriff verweigert: \u00E4");
}

// Each of * ? [ ] and the backtick gets one backtick in front, so an existing backtick doubles:
// "a``b" becomes four backticks between the letters.
TEST(EscapeWildcardCharacters, PutsABacktickBeforeEachPatternCharacter) {
    struct Case {
        std::string input;
        std::string expected;
    } cases[] = {
        {"", ""},
        {"C:\\Tools\\rig.exe", "C:\\Tools\\rig.exe"},
        {"D:\\Rig [2]", "D:\\Rig `[2`]"},
        {"*?[]`", "`*`?`[`]``"},
        {"a``b", "a````b"},
        // Other characters, apostrophes and non-ASCII letters included, stay as they are.
        {"C:\\O'Neil\\\u00E9t\u00E9 {x} (1) $y", "C:\\O'Neil\\\u00E9t\u00E9 {x} (1) $y"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(core::escape_wildcard_characters(c.input), c.expected) << c.input;
    }
}

} // namespace
