#include "platform/windows/command_line.h"
#include "platform/windows/tool_lookup.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <shellapi.h>

#include <set>
#include <vector>

namespace {

namespace fs = std::filesystem;
using platform::windows::build_command_line;

struct Quoting {
    std::wstring argument;
    std::wstring written;
};

class ArgumentQuoting : public ::testing::TestWithParam<Quoting> {};

TEST_P(ArgumentQuoting, FollowsTheUsualRules) {
    std::vector<std::wstring> arguments = {GetParam().argument};
    EXPECT_EQ(build_command_line(L"C:\\t.exe", arguments), L"\"C:\\t.exe\" " + GetParam().written);
}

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
    EXPECT_EQ(build_command_line(L"C:\\Program Files\\t.exe", {}), L"\"C:\\Program Files\\t.exe\"");
}

// The system's own splitter reads back exactly what went in.
TEST(CommandLine, RoundTripsThroughTheSystemSplitter) {
    std::vector<std::wstring> arguments = {
        L"",   L"a b",    L"\"",           L"\\",       L"\\\\\"",  L"x\\ y\\",
        L"\t", L"&|<>^%", L"\u00E9\u65E5", L"-Command", L"'it''s'", L"end\\\\"};
    std::wstring line = build_command_line(L"C:\\Program Files\\t.exe", arguments);
    int count = 0;
    LPWSTR* split = CommandLineToArgvW(line.c_str(), &count);
    ASSERT_NE(split, nullptr);
    ASSERT_EQ(count, static_cast<int>(arguments.size()) + 1);
    EXPECT_STREQ(split[0], L"C:\\Program Files\\t.exe");
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        EXPECT_EQ(std::wstring(split[i + 1]), arguments[i]) << i;
    }
    LocalFree(split);
}

TEST(ToolLookup, AddsExeAndSearchesTheFoldersInOrder) {
    std::set<fs::path> files = {L"C:\\second\\tasklist.exe", L"C:\\third\\tasklist.exe",
                                L"C:\\first\\tool.cmd", L"C:\\third\\tool.cmd.exe"};
    auto is_file = [&](const fs::path& path) { return files.contains(path); };
    std::vector<fs::path> folders = {L"C:\\first", L"C:\\second", L"C:\\third"};
    using platform::windows::find_tool;
    EXPECT_EQ(find_tool(L"tasklist", folders, is_file), fs::path(L"C:\\second\\tasklist.exe"));
    EXPECT_EQ(find_tool(L"tasklist.exe", folders, is_file), fs::path(L"C:\\second\\tasklist.exe"));
    // A name with an extension is looked for as it is.
    EXPECT_EQ(find_tool(L"tool.cmd", folders, is_file), fs::path(L"C:\\first\\tool.cmd"));
    EXPECT_EQ(find_tool(L"missing", folders, is_file), std::nullopt);
    EXPECT_EQ(find_tool(L"tasklist", {}, is_file), std::nullopt);
    // A name with a folder is not searched for.
    EXPECT_EQ(find_tool(L"C:\\third\\tasklist", folders, is_file),
              fs::path(L"C:\\third\\tasklist.exe"));
    EXPECT_EQ(find_tool(L"sub\\tasklist", folders, is_file), std::nullopt);
}

TEST(ToolLookup, SplitsPathValues) {
    using platform::windows::split_search_path;
    EXPECT_EQ(split_search_path(L"C:\\a;;\"C:\\b c\";  ;C:\\d\\"),
              (std::vector<fs::path>{L"C:\\a", L"C:\\b c", L"C:\\d\\"}));
    EXPECT_TRUE(split_search_path(L"").empty());
}

} // namespace
