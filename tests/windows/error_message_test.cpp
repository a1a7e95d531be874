/*
 * Tests how Windows error codes are turned into UTF-8 text. Both functions under test take a
 * MessageCalls bundle of functions: format a message, read the last error, convert UTF-16 to
 * UTF-8, and get C runtime text. ScriptedSystem fills that bundle with lambdas that answer from
 * its fields and record what they were asked. system_error_text trims trailing blanks and appends
 * " (os error N)". system_error_message keeps only the first line, within 256 bytes, and falls
 * back to fixed texts. The last test checks both functions against the real system.
 */
#include "platform/windows/error_text.h"
#include "platform/windows/system_error_message.h"
#include "platform/windows/wide_text.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

using platform::windows::MessageCalls;

// Answers for the system: a scripted message (or failure code) and a record of what was asked.
struct ScriptedSystem {
    std::wstring message;
    std::uint32_t format_failure = 0; // GetLastError after a failed FormatMessageW
    // When this is nonzero, every conversion fails and reports this code.
    std::uint32_t convert_failure = 0;
    // This may be null, to mean the C runtime has no text.
    const char* c_runtime = "C runtime text";
    bool asked_ntdll = false;
    std::uint32_t asked_code = 0;
    // This is what last_error returns. Only failing calls set it, and nothing resets it.
    std::uint32_t last = 0;

    // The lambdas capture this, so the ScriptedSystem must outlive the returned MessageCalls. Each
    // test passes calls() straight into the function under test.
    MessageCalls calls() {
        return MessageCalls{
            .format_message =
                [this](bool from_ntdll, std::uint32_t code, wchar_t* buffer, std::uint32_t units) {
                    asked_ntdll = from_ntdll;
                    asked_code = code;
                    // A forced failure copies at most units characters, then returns 0 and sets
                    // the last error.
                    if (format_failure != 0) {
                        last = format_failure;
                        // Like FormatMessageW, a too-small buffer is filled before it fails.
                        std::wmemcpy(buffer, message.data(),
                                     std::min<std::size_t>(units, message.size()));
                        return std::uint32_t{0};
                    }
                    std::wmemcpy(buffer, message.data(), message.size());
                    // On success the count returned is the message length in UTF-16 units.
                    return static_cast<std::uint32_t>(message.size());
                },
            .last_error = [this] { return last; },
            .wide_to_utf8 =
                [this](const wchar_t* units, int count, char* out, int out_size) {
                    std::string utf8 =
                        platform::windows::utf8_from_wide(std::wstring_view(units, count));
                    // Conversion fails when a failure is forced or when the UTF-8 bytes would not
                    // fit out_size. In the second case the code reported is 122.
                    if (convert_failure != 0 || static_cast<int>(utf8.size()) > out_size) {
                        last = convert_failure != 0 ? convert_failure : 122;
                        return 0;
                    }
                    // No terminating NUL is written; the byte count is the result.
                    std::memcpy(out, utf8.data(), utf8.size());
                    return static_cast<int>(utf8.size());
                },
            .c_runtime_message = [this](int) { return c_runtime; },
        };
    }
};

TEST(ErrorText, CutsTrailingBlanksAndLineEndsOnly) {
    ScriptedSystem system{.message = L"Access is denied.\r\nSecond line. \t\f\r\n"};
    // Only the trailing " \t\f\r\n" is cut. The inner "\r\n" stays, and then the code suffix is
    // appended.
    EXPECT_EQ(platform::windows::system_error_text(5, system.calls()),
              "Access is denied.\r\nSecond line. (os error 5)");
    EXPECT_FALSE(system.asked_ntdll);
    EXPECT_EQ(system.asked_code, 5u);
}

TEST(ErrorText, LooksNtStatusCodesUpInNtdllWithoutTheirMarker) {
    ScriptedSystem system{.message = L"{Access Denied}\r\n"};
    // As a signed 32-bit number, 0xD000'0022 prints as -805306334. The lookup in ntdll is done
    // with 0xC000'0022, which is the same value with the 0x1000'0000 bit cleared.
    auto code = static_cast<platform::OsCode>(0xD000'0022);
    EXPECT_EQ(platform::windows::system_error_text(code, system.calls()),
              "{Access Denied} (os error -805306334)");
    EXPECT_TRUE(system.asked_ntdll);
    EXPECT_EQ(system.asked_code, 0xC000'0022u);
}

TEST(ErrorText, WithoutAMessageNamesTheFormattingError) {
    ScriptedSystem system{.message = L"", .format_failure = 317};
    // Formatting failed with 317, so the text names the code itself and the formatting error.
    EXPECT_EQ(platform::windows::system_error_text(-2, system.calls()),
              "OS Error -2 (FormatMessageW() returned error 317)");
}

TEST(ErrorText, KeepsNonAsciiMessages) {
    ScriptedSystem system{.message = L"Zugriff verweigert \u2014 \u00FC.\r\n"};
    // The em dash becomes three UTF-8 bytes and ü becomes two.
    EXPECT_EQ(platform::windows::system_error_text(5, system.calls()),
              "Zugriff verweigert \xE2\x80\x94 \xC3\xBC. (os error 5)");
}

// Each case gives the scripted answers, the code to ask about and the expected text. name becomes
// the test's name.
struct MessageCase {
    const char* name;
    std::wstring message;
    std::uint32_t format_failure;
    std::uint32_t convert_failure;
    const char* c_runtime;
    std::uint32_t code;
    std::string expected;
};

class SystemErrorMessage : public ::testing::TestWithParam<MessageCase> {};

TEST_P(SystemErrorMessage, FollowsTheSystemsAnswer) {
    const auto& c = GetParam();
    ScriptedSystem system{.message = c.message,
                          .format_failure = c.format_failure,
                          .convert_failure = c.convert_failure,
                          .c_runtime = c.c_runtime};
    EXPECT_EQ(platform::windows::system_error_message(c.code, system.calls()), c.expected);
    // None of these codes carries the ntdll marker, so the lookup is never sent to ntdll.
    EXPECT_FALSE(system.asked_ntdll);
}

// gtest uses this as the parameter's name, so every case name must be unique and a valid
// identifier.
std::string name_of(const ::testing::TestParamInfo<MessageCase>& info) {
    return info.param.name;
}

// The cases trace these paths. Text is cut at the first line end or at a NUL. 256 x's fit exactly,
// while 129 ü are 258 UTF-8 bytes and give "<Truncated>". Format failure 317 falls back to the C
// runtime text. If that text is null or not valid UTF-8, the result is "Success" for code 0 and
// "Operation failed" otherwise. Any other format failure gives a fixed text. A conversion failure
// other than the too-small one is treated like no message.
INSTANTIATE_TEST_SUITE_P(
    Cases, SystemErrorMessage,
    ::testing::Values(
        MessageCase{"FirstLineOnly", L"Access is denied.\r\nMore.\r\n", 0, 0, "", 5,
                    "Access is denied."},
        MessageCase{"CutAtNul", std::wstring(L"ab\0cd", 5), 0, 0, "", 5, "ab"},
        MessageCase{"WholeWithoutLineEnd", L"Plain", 0, 0, "", 5, "Plain"},
        MessageCase{"ExactlyFits", std::wstring(256, L'x'), 0, 0, "", 5, std::string(256, 'x')},
        MessageCase{"TooLongForTheBytes",
                    std::wstring(100, L'\u00FC') + L"\u00FC\u00FC\u00FC" +
                        std::wstring(26, L'\u00FC'),
                    0, 0, "", 5, "<Truncated>"},
        MessageCase{"BufferTooSmallUsesAllUnits", std::wstring(600, L'y'), 122, 0, "", 5,
                    "<Truncated>"},
        MessageCase{"NoMessageTakesTheCRuntimeText", L"", 317, 0, "Unknown error", 77,
                    "Unknown error"},
        MessageCase{"NoMessageAndNoCRuntimeTextSucceeded", L"", 317, 0, nullptr, 0, "Success"},
        MessageCase{"NoMessageAndNoCRuntimeTextFailed", L"", 317, 0, nullptr, 9,
                    "Operation failed"},
        MessageCase{"NoMessageAndInvalidCRuntimeText", L"", 317, 0, "bad \xFF", 9,
                    "Operation failed"},
        MessageCase{"OtherFormattingFailure", L"", 8, 0, "", 5,
                    "Failed to format error into utf-8"},
        MessageCase{"OtherConversionFailure", L"x", 0, 1113, "", 0, "Success"},
        MessageCase{"OtherConversionFailureOfAnError", L"x", 0, 1113, "", 4, "Operation failed"}),
    name_of);

TEST(SystemErrorMessage, KeepsTheFirst256BytesOfALongCRuntimeText) {
    // 300 bytes of C runtime text are cut to the first 256.
    std::string long_text(300, 'c');
    ScriptedSystem system{.message = L"",
                          .format_failure = 317,
                          .convert_failure = 0,
                          .c_runtime = long_text.c_str()};
    EXPECT_EQ(platform::windows::system_error_message(12, system.calls()), std::string(256, 'c'));
}

TEST(SystemErrorMessage, UsesTheRealSystemsFirstLine) {
    std::string message = platform::windows::system_error_message(5);
    EXPECT_FALSE(message.empty());
    EXPECT_EQ(message.find_first_of("\r\n"), std::string::npos) << message;
    EXPECT_LE(message.size(), 256u);
    // The full text for the same code must be the first-line message plus the suffix.
    EXPECT_EQ(platform::windows::system_error_text(5), message + " (os error 5)");
}

} // namespace
