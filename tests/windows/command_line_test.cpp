/*
 * Checks the Windows command-line helpers against the system's own quoting and splitting rules.
 * build_command_line is tested on fixed cases and then read back through CommandLineToArgvW. The
 * core quote_argument is tested end to end by starting a child tool that echoes what it received.
 * split_arguments is compared with CommandLineToArgvW on lines that were written by hand.
 * find_tool and split_search_path are tested against an in-memory set of files, so no disk is
 * needed.
 */
#include "core/command_line_rules.h"
#include "platform/windows/command_line.h"
#include "platform/windows/executable_path.h"
#include "platform/windows/tool_lookup.h"
#include "platform/windows/wide_text.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <shellapi.h>

#include <set>
#include <vector>

namespace {

namespace fs = std::filesystem;
using platform::windows::build_command_line;

// One case: a single argument and the exact text expected after the quoted program name and one
// blank.
struct Quoting {
    std::wstring argument;
    std::wstring written;
};

class ArgumentQuoting : public ::testing::TestWithParam<Quoting> {};

TEST_P(ArgumentQuoting, FollowsTheUsualRules) {
    std::vector<std::wstring> arguments = {GetParam().argument};
    // The program path is always quoted and followed by exactly one blank, so each case checks
    // only how its own argument is written.
    EXPECT_EQ(build_command_line(L"C:\\t.exe", arguments), L"\"C:\\t.exe\" " + GetParam().written);
}

// Quotes are added only for an empty argument or one holding a blank or tab, which is why
// "line\nbreak" stays bare. When a quote is added, backslashes just before it are doubled: "C:\my
// dir\" becomes "C:\my dir\\" so the closing quote is not escaped. A backslash before an inner
// quotation mark is also doubled, and one more backslash escapes the mark: a\"b becomes a\\\"b.
INSTANTIATE_TEST_SUITE_P(
    Cases, ArgumentQuoting,
    ::testing::Values(Quoting{L"plain", L"plain"}, Quoting{L"", L"\"\""},
                      Quoting{L"two words", L"\"two words\""}, Quoting{L"a\tb", L"\"a\tb\""},
                      Quoting{L"say\"hi\"", L"say\\\"hi\\\""},
                      Quoting{L"say \"hi\"", L"\"say \\\"hi\\\"\""},
                      // Backslashes mean nothing unless a quotation mark follows them.
                      Quoting{L"C:\\dir\\", L"C:\\dir\\"}, Quoting{L"a\\\\b", L"a\\\\b"},
                      Quoting{L"C:\\my dir\\", L"\"C:\\my dir\\\\\""},
                      Quoting{L"x \\\\", L"\"x \\\\\\\\\""}, Quoting{L"a\\\"b", L"a\\\\\\\"b"},
                      Quoting{L"line\nbreak", L"line\nbreak"}));

TEST(CommandLine, NoArgumentsLeavesTheQuotedProgramAlone) {
    // With no arguments there is no trailing blank. The program path is quoted even though it is
    // the only token.
    EXPECT_EQ(build_command_line(L"C:\\Program Files\\t.exe", {}), L"\"C:\\Program Files\\t.exe\"");
}

// The system's own splitter reads back exactly what went in.
TEST(CommandLine, RoundTripsThroughTheSystemSplitter) {
    // Each entry is hard to carry for its own reason: an empty argument, a lone quotation mark, a
    // lone backslash, backslashes before a quote, trailing backslash pairs, shell metacharacters
    // and non-ASCII text.
    std::vector<std::wstring> arguments = {
        L"",   L"a b",    L"\"",           L"\\",       L"\\\\\"",  L"x\\ y\\",
        L"\t", L"&|<>^%", L"\u00E9\u65E5", L"-Command", L"'it''s'", L"end\\\\"};
    std::wstring line = build_command_line(L"C:\\Program Files\\t.exe", arguments);
    int count = 0;
    // CommandLineToArgvW returns one allocated block, which LocalFree releases below. Its count
    // includes the program token.
    LPWSTR* split = CommandLineToArgvW(line.c_str(), &count);
    ASSERT_NE(split, nullptr);
    // A dropped empty argument, or an argument split at a blank, would change this count.
    ASSERT_EQ(count, static_cast<int>(arguments.size()) + 1);
    // The program token comes back without the quotes that build_command_line put around it.
    EXPECT_STREQ(split[0], L"C:\\Program Files\\t.exe");
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        // Streaming i names the index of the argument that failed.
        EXPECT_EQ(std::wstring(split[i + 1]), arguments[i]) << i;
    }
    LocalFree(split);
}

// Starts a program with exactly this command line and gives what it wrote to its output.
std::string output_of(std::wstring command_line) {
    // The pipe handles are made inheritable so the child can be given the write end.
    SECURITY_ATTRIBUTES inheritable{.nLength = sizeof(SECURITY_ATTRIBUTES),
                                    .lpSecurityDescriptor = nullptr,
                                    .bInheritHandle = TRUE};
    HANDLE read_end = nullptr;
    HANDLE write_end = nullptr;
    if (!CreatePipe(&read_end, &write_end, &inheritable, 0)) {
        ADD_FAILURE() << "no pipe";
        return {};
    }
    // Only the write end should reach the child, so inheritance is turned off for the read end.
    SetHandleInformation(read_end, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    // STARTF_USESTDHANDLES makes the child use these handles. Its output and error output both go
    // into the pipe, so error text shows up in the result too.
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = INVALID_HANDLE_VALUE;
    startup.hStdOutput = write_end;
    startup.hStdError = write_end;
    PROCESS_INFORMATION info{};
    // command_line is taken by value because CreateProcessW may write into the buffer it is given.
    // With no application name, the first token of the line names the program.
    bool started = CreateProcessW(nullptr, command_line.data(), nullptr, nullptr, TRUE,
                                  CREATE_NO_WINDOW, nullptr, nullptr, &startup, &info);
    // The parent's copy of the write end must be closed on both paths. If it stayed open, ReadFile
    // would never see the pipe end and the loop below would never finish.
    CloseHandle(write_end);
    std::string output;
    if (started) {
        char buffer[4096];
        DWORD count = 0;
        // Reading ends when ReadFile fails because the child has closed its ends, or when it
        // returns zero bytes.
        while (ReadFile(read_end, buffer, sizeof buffer, &count, nullptr) && count > 0) {
            output.append(buffer, count);
        }
        // The pipe is drained before waiting, so a child that fills the pipe buffer cannot block
        // forever while this process waits.
        WaitForSingleObject(info.hProcess, INFINITE);
        CloseHandle(info.hProcess);
        CloseHandle(info.hThread);
    } else {
        // An empty result is returned after a failed start, so the caller's comparison fails as
        // well.
        ADD_FAILURE() << "CreateProcessW failed: " << GetLastError();
    }
    CloseHandle(read_end);
    return output;
}

// Start-Process joins its -ArgumentList items with single blanks and adds no quotes; a program
// started with that line must see exactly the tokens the host quoted into the items.
TEST(CommandLine, ItemsQuotedByTheHostReachAProgramAsTheTokens) {
    // The tokens cover blanks, trailing and doubled backslashes, a tab, a server-share path, shell
    // metacharacters and multi-byte UTF-8 text.
    std::vector<std::string> tokens = {
        "--port",          "7",         "my log.txt",  "C:\\My Files\\",
        "x y\\\\",         "tab\there", "C:\\dir\\",   "\\\\server\\share\\",
        "a\\\\b",          "it's",      "&|<>^%PATH%", "\u00E9t\u00E9 \u65E5\u672C",
        "\xF0\x9F\x98\x80"};
    std::wstring items;
    std::string expected;
    for (const auto& token : tokens) {
        // Each item is added with one leading blank and no quotes of its own, matching the
        // Start-Process join described above.
        items +=
            L" " + platform::windows::wide_from_utf8(core::command_line::quote_argument(token));
        // The child is expected to print each token as byte length, a colon, the token and a
        // newline. For example, "--port" gives "6:--port\n". The length counts UTF-8 bytes.
        expected += std::to_string(token.size()) + ":" + token + "\n";
    }
    // The child tool is looked up beside the test executable. value() throws if that path cannot
    // be found.
    fs::path child =
        platform::windows::executable_path().value().parent_path() / "corvel_child_tool.exe";
    // The program path is quoted by hand. echo-args is the first argument, and the quoted items
    // follow it.
    EXPECT_EQ(output_of(L"\"" + child.native() + L"\" echo-args" + items), expected);
}

// The powershell stand-in splits the joined items with the shared rules; they agree with the
// system's own splitter on lines that nobody quoted with care.
TEST(CommandLine, TheSharedSplitterAgreesWithTheSystem) {
    // The lines include a run of blanks, a quote left open to the end, quotes inside a token
    // ("a\"b c\"d" is one token), an empty quoted pair and a server-share path with a trailing
    // backslash.
    for (std::string line :
         {"a  b\tc", "\"a b\" c", "a\\\"b", "a\\\\\"b c\" d", "\"open to the end",
          "\\\\server\\share\\ x", "a\"b c\"d", "\"\"", "a \"\" b",
          "C:\\My Files\\ \"C:\\My Files\\\"", "\u00E9 \"\u65E5 \u672C\""}) {
        int count = 0;
        LPWSTR* split =
            CommandLineToArgvW((L"p " + platform::windows::wide_from_utf8(line)).c_str(), &count);
        ASSERT_NE(split, nullptr);
        std::vector<std::string> system;
        for (int i = 1; i < count; ++i) {
            system.push_back(platform::windows::utf8_from_wide(split[i]));
        }
        LocalFree(split);
        // split_arguments gets the UTF-8 line without the dummy token, and its result must equal
        // the system's tokens in order.
        EXPECT_EQ(core::command_line::split_arguments(line), system) << line;
    }
}

TEST(ToolLookup, AddsExeAndSearchesTheFoldersInOrder) {
    // C:\third\tool.cmd.exe exists so that a lookup which wrongly added .exe to "tool.cmd" would
    // find it.
    std::set<fs::path> files = {L"C:\\second\\tasklist.exe", L"C:\\third\\tasklist.exe",
                                L"C:\\first\\tool.cmd", L"C:\\third\\tool.cmd.exe"};
    auto is_file = [&](const fs::path& path) { return files.contains(path); };
    std::vector<fs::path> folders = {L"C:\\first", L"C:\\second", L"C:\\third"};
    using platform::windows::find_tool;
    // .exe is added to a bare name, and the first folder holding the file wins. Here that is
    // second, even though third also has tasklist.exe.
    EXPECT_EQ(find_tool(L"tasklist", folders, is_file), fs::path(L"C:\\second\\tasklist.exe"));
    // A name that already ends in .exe gets no second extension.
    EXPECT_EQ(find_tool(L"tasklist.exe", folders, is_file), fs::path(L"C:\\second\\tasklist.exe"));
    // A name with an extension is looked for as it is.
    EXPECT_EQ(find_tool(L"tool.cmd", folders, is_file), fs::path(L"C:\\first\\tool.cmd"));
    // A name found in no folder gives nullopt, as does an empty folder list on the next line.
    EXPECT_EQ(find_tool(L"missing", folders, is_file), std::nullopt);
    EXPECT_EQ(find_tool(L"tasklist", {}, is_file), std::nullopt);
    // A name with a folder is not searched for.
    EXPECT_EQ(find_tool(L"C:\\third\\tasklist", folders, is_file),
              fs::path(L"C:\\third\\tasklist.exe"));
    // A relative name with a folder part is not searched for in the folders either, so it is not
    // found here.
    EXPECT_EQ(find_tool(L"sub\\tasklist", folders, is_file), std::nullopt);
}

TEST(ToolLookup, SplitsPathValues) {
    using platform::windows::split_search_path;
    EXPECT_EQ(split_search_path(L"C:\\a;;\"C:\\b c\";  ;C:\\d\\"),
              (std::vector<fs::path>{L"C:\\a", L"C:\\b c", L"C:\\d\\"}));
    // An empty value gives no folders at all.
    EXPECT_TRUE(split_search_path(L"").empty());
}

} // namespace
