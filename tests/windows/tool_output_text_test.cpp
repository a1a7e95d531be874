#include "platform/launch_arguments.h"
#include "platform/platform.h"

#include "platform/windows/code_page_text.h"
#include "platform/windows/wide_text.h"

#include <gtest/gtest.h>

#include <windows.h>

namespace {

using platform::windows::utf8_from_code_page;

TEST(CodePageText, DecodesTheCodePagesLocalisedToolsWrite) {
    struct Case {
        unsigned code_page;
        std::string bytes;
        std::string text;
    } cases[] = {
        {850, "", ""},
        {850, "ERROR: Access is denied.\r\n", "ERROR: Access is denied.\r\n"},
        // German, French and Spanish tools on a Western European console.
        {850, "FEHLER: Zugriff verweigert \x84\x94\x81\xE1",
         "FEHLER: Zugriff verweigert \u00E4\u00F6\u00FC\u00DF"},
        {850, "Acc\x8As refus\x82", "Acc\u00E8s refus\u00E9"},
        {850, "\xA4 \xFF", "\u00F1 \u00A0"},
        // The same byte means another letter in the United States console's code page.
        {437, "\xE1", "\u00DF"},
        {437, "\xD0", "\u2568"},
        {850, "\xD0", "\u00F0"},
        // Cyrillic and a double-byte Japanese code page.
        {866, "\x8E\xE8\xA8\xA1\xAA\xA0", "\u041E\u0448\u0438\u0431\u043A\u0430"},
        {932, "\x83\x41\x83\x4E\x83\x5A\x83\x58", "\u30A2\u30AF\u30BB\u30B9"},
        // A console switched to UTF-8; an invalid byte there becomes U+FFFD.
        {65001, "\xC3\xA9t\xC3\xA9 \xE6\x97\xA5", "\u00E9t\u00E9 \u65E5"},
        {65001,
         "a\xFF"
         "b",
         "a\uFFFD"
         "b"},
        // A code page the system does not know is read as UTF-8.
        {12345, "ok \xC3\xA9", "ok \u00E9"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(utf8_from_code_page(c.bytes, c.code_page), c.text)
            << c.code_page << ": " << c.bytes;
    }
}

// A console tool started hidden writes in its console's code page; the host reads that page.
TEST(CodePageText, TheHostReadsWhatAHiddenConsoleToolWrites) {
    auto processes = platform::native_process_ops();
    std::string text = "Zugriff verweigert: \u00E4\u00F6\u00FC \u00E9";
    auto written = processes.run_hidden("corvel_child_tool", {"console-text", text}, {});
    ASSERT_TRUE(written.has_value()) << written.error();
    EXPECT_EQ(processes.decode_output(written->out), text);
    // Read as UTF-8, as the tools' bytes once were, the letters were lost.
    if (GetOEMCP() != CP_UTF8) {
        EXPECT_NE(written->out, text);
    }
}

TEST(LaunchArguments, AreReadFromTheWideCommandLine) {
    std::vector<std::string> arguments = {"--autostart",
                                          "",
                                          "C:\\Rig \u65E5\u672C\\",
                                          "\u041F\u0430\u043F\u043A\u0430 \u00E9",
                                          "say \"hi\"",
                                          "\xF0\x9F\x98\x80"};
    std::vector<std::string> call = {"echo-launch-args"};
    call.insert(call.end(), arguments.begin(), arguments.end());
    auto result = platform::native_process_ops().run_hidden("corvel_child_tool", call, {});
    ASSERT_TRUE(result.has_value()) << result.error();
    std::string expected;
    for (const auto& argument : arguments) {
        expected += std::to_string(argument.size()) + ":" + argument + "\n";
    }
    EXPECT_EQ(result->out, expected);
}

TEST(LaunchArguments, StartWithTheProgramPath) {
    auto arguments = platform::launch_arguments(0, nullptr);
    ASSERT_FALSE(arguments.empty());
    EXPECT_TRUE(arguments.front().ends_with("platform_tests.exe")) << arguments.front();
}

} // namespace
