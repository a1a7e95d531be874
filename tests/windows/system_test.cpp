/*
 * Checks the Windows system operations against the operating system itself: error text formatting,
 * the roaming data folder, the app-data paths built under it, local time and the executable path.
 * Most tests call the native ops directly. One builds a core::Context from make_platform_ops and
 * asks core for the log and state paths. That test deletes and recreates a folder in the real user
 * profile, so it depends on, and changes, the machine it runs on.
 */
#include "platform/platform.h"

#include "core/app_data.h"
#include "platform/windows/executable_path.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <regex>

namespace {

namespace fs = std::filesystem;

// Every error-text test goes through this helper, so each check sees the same formatting path of
// the native system ops.
std::string text_of(platform::OsCode code) {
    return platform::native_system_ops().error_text(code);
}

TEST(SystemErrorText, IsTheSystemMessageWithoutItsLineEndThenTheCode) {
    // Wine words its messages differently from Windows: only the form is pinned down here.
    for (platform::OsCode code : {2, 5, 32, 183}) {
        std::string text = text_of(code);
        std::string suffix = " (os error " + std::to_string(code) + ")";
        ASSERT_TRUE(text.ends_with(suffix)) << text;
        // Stripping the suffix leaves only the system message. The checks below require it to be
        // non-empty, to have no CR or LF anywhere and to end in no space, tab or form feed, so the
        // line end the system appends must be trimmed.
        std::string message = text.substr(0, text.size() - suffix.size());
        EXPECT_FALSE(message.empty()) << text;
        EXPECT_EQ(message.find_first_of("\r\n"), std::string::npos) << text;
        EXPECT_EQ(std::string(" \t\f").find(message.back()), std::string::npos) << text;
        // The "OS Error " prefix belongs to codes that have no message, so a code the system knows
        // must never take that form.
        EXPECT_FALSE(text.starts_with("OS Error ")) << text;
    }
}

TEST(SystemErrorText, NamesTheFileOperationsOwnCode) {
    // This OsCode is defined by the file operations themselves; its text carries no " (os error
    // N)" suffix.
    EXPECT_EQ(text_of(platform::not_a_regular_file), "not a regular file");
}

TEST(SystemErrorText, ACodeWithoutAMessageNamesTheFormattingError) {
    // Codes are shown as signed 32-bit numbers.
    for (platform::OsCode code : {0x7FFF'FFF0, static_cast<platform::OsCode>(0xE000'0001)}) {
        std::string text = text_of(code);
        // The code is printed signed, and the error FormatMessageW reported must be a positive
        // number with no leading zero; for example, 0xE0000001 prints as -536870911, as checked
        // below.
        std::regex form("OS Error " + std::to_string(code) +
                        R"( \(FormatMessageW\(\) returned error [1-9][0-9]*\))");
        EXPECT_TRUE(std::regex_match(text, form)) << text;
    }
    EXPECT_TRUE(
        text_of(static_cast<platform::OsCode>(0xE000'0001)).starts_with("OS Error -536870911 "));
}

TEST(System, RoamingFolderIsTheUsersAppDataRoaming) {
    auto roaming = platform::native_system_ops().roaming_data_dir();
    ASSERT_TRUE(roaming.has_value()) << roaming.error();
    EXPECT_TRUE(roaming->is_absolute());
    EXPECT_EQ(roaming->filename(), fs::path(L"Roaming"));
    EXPECT_EQ(roaming->parent_path().filename(), fs::path(L"AppData"));
    EXPECT_TRUE(fs::is_directory(*roaming));
}

TEST(System, AppDataDirIsMadeUnderTheRoamingFolder) {
    core::Context context{.ops = platform::make_platform_ops(), .launch_args = {}};
    auto roaming = context.ops.system.roaming_data_dir().value();
    fs::path folder = roaming / L"com.tovrin.zenthraloader";
    std::error_code ignored;
    // Passing an error_code keeps a missing folder from being an error, and deleting first proves
    // that resolving the log path creates the folder rather than finding one left behind.
    fs::remove_all(folder, ignored);
    auto log = core::resolve_log_file_path(context);
    ASSERT_TRUE(log.has_value()) << log.error();
    EXPECT_EQ(*log, folder / L"launch-log.txt");
    EXPECT_TRUE(fs::is_directory(folder));
    // The state file resolves into the same folder as the log.
    EXPECT_EQ(core::resolve_state_file_path(context).value(), folder / L"profiles.json");
}

TEST(System, LocalTimeIsTheMachinesClock) {
    std::tm now = platform::native_system_ops().local_time_now();
    SYSTEMTIME local{};
    GetLocalTime(&local);
    // tm counts years from 1900 and months from 0, while SYSTEMTIME holds calendar values; the two
    // clocks are read one after the other, so a date change between the reads fails the test.
    EXPECT_EQ(now.tm_year + 1900, local.wYear);
    EXPECT_EQ(now.tm_mon + 1, local.wMonth);
    EXPECT_EQ(now.tm_mday, local.wDay);
}

TEST(System, ExecutablePathIsThisProgram) {
    auto path = platform::windows::executable_path();
    ASSERT_TRUE(path.has_value());
    EXPECT_EQ(path->filename(), fs::path(L"platform_tests.exe"));
    EXPECT_TRUE(path->is_absolute());
    EXPECT_TRUE(fs::is_regular_file(*path));
}

} // namespace
