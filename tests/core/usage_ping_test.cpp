/*
 * Tests the usage ping pieces: is_valid_install_id, the exact JSON of a ping body, and the
 * send_ping command's argument handling before any network use. PingCall makes a fresh temporary
 * folder and context per use and runs the command's task inline, so each case starts clean. The
 * body test chains make_usage_ping_body into usage_ping_json and compares bytes, since key order,
 * cutting and escaping all show in the output.
 */
#include "core/dispatch.h"
#include "core/usage_ping.h"

#include "support/temp_dir.h"
#include "support/test_context.h"

#include <gtest/gtest.h>

namespace {

using core::Json;

// A valid id is 8 to 64 characters of ASCII letters, digits and hyphens. An underscore, a space, a
// non-ASCII byte, a trailing newline or an embedded NUL each make it invalid.
TEST(InstallId, LengthAndCharacters) {
    struct Case {
        std::string id;
        bool valid;
    } cases[] = {
        {std::string(7, 'a'), false},
        {std::string(8, 'a'), true},
        {std::string(64, 'Z'), true},
        {std::string(65, '7'), false},
        {"", false},
        {"AbC-123-xyz", true},
        {"--------", true},
        {"abc_defgh", false},
        {"abc defgh", false},
        {"abcd\xC3\xA9"
         "fgh",
         false},
        {"abcdefgh\n", false},
        {std::string("abcd\0efgh", 9), false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(core::is_valid_install_id(c.id), c.valid) << c.id;
    }
}

TEST(UsagePingBody, WrittenByteForByte) {
    struct Case {
        const char* name;
        std::string locale;
        std::string state;
        std::string expected;
    } cases[] = {
        {"plain", "en-US", "alive",
         R"({"app":"dezuro","install_id":"Ab-12345","locale":"en-US","os":"windows",)"
         R"("state":"alive","version":"2.0.6"})"},
        {"cut to 12 and 8 characters", "abcdefghijklmnopqrst", "startstart",
         R"({"app":"dezuro","install_id":"Ab-12345","locale":"abcdefghijkl","os":"windows",)"
         R"("state":"startsta","version":"2.0.6"})"},
        {"empty texts", "", "",
         R"({"app":"dezuro","install_id":"Ab-12345","locale":"","os":"windows",)"
         R"("state":"","version":"2.0.6"})"},
        {"cuts count code points and non-ASCII stays unescaped",
         "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9"
         "\xF0\x9F\x98\x80\xF0\x9F\x98\x80\xF0\x9F\x98\x80",
         "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\xE6\x97\xA5"
         "\xE6\x9C\xAC\xE8\xAA\x9E",
         "{\"app\":\"dezuro\",\"install_id\":\"Ab-12345\",\"locale\":\""
         "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9"
         "\xF0\x9F\x98\x80\xF0\x9F\x98\x80\",\"os\":\"windows\",\"state\":\""
         "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\xE6\x97\xA5"
         "\xE6\x9C\xAC\",\"version\":\"2.0.6\"}"},
        {"quotes, reverse solidus and control characters escaped", "a\"b\\c\x01\x1F\x7F",
         "\t\n\r\b\f",
         R"({"app":"dezuro","install_id":"Ab-12345","locale":"a\"b\\c\u0001\u001f)"
         "\x7F"
         R"(","os":"windows","state":"\t\n\r\b\f","version":"2.0.6"})"},
        {"the cut comes before escaping", "\"\"\"\"\"\"\"\"\"\"\"\"\"\"", "",
         R"({"app":"dezuro","install_id":"Ab-12345","locale":"\"\"\"\"\"\"\"\"\"\"\"\"",)"
         R"("os":"windows","state":"","version":"2.0.6"})"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(core::usage_ping_json(core::make_usage_ping_body("Ab-12345", c.locale, c.state)),
                  c.expected)
            << c.name;
    }
}

// The folder is declared first so its path exists when the context is built from it. call runs
// send_ping's task on the calling thread, and answer.value() throws std::bad_optional_access if no
// answer came.
struct PingCall {
    testing_support::TempDir folder;
    core::Context context = testing_support::make_test_context(folder.path);

    core::CommandResult call(Json arguments) {
        std::optional<core::CommandResult> answer;
        core::invoke_handler(
            context, {"send_ping", std::move(arguments)},
            [&answer](core::CommandResult result) { answer = std::move(result); },
            [](std::function<void()> task) { task(); });
        return answer.value();
    }
};

// Arguments are read in the order installId, locale, state, and the first bad one becomes the
// error: a missing key, or a value of the wrong JSON type, which is named. In the fourth row both
// installId and locale are integers, but only installId is reported. In the last row "bad" is no
// valid id, yet the error is about state, so all three are read before the id is checked.
TEST(SendPing, ArgumentsAreReadInOrderAndMustBeStrings) {
    struct Case {
        Json arguments;
        std::string error;
    } cases[] = {
        {Json::object(), "invalid args `installId` for command `send_ping`: command send_ping "
                         "missing required key installId"},
        {Json{{"installId", "Ab-12345"}, {"state", "start"}},
         "invalid args `locale` for command `send_ping`: command send_ping missing required key "
         "locale"},
        {Json{{"installId", "Ab-12345"}, {"locale", nullptr}, {"state", "start"}},
         "invalid args `locale` for command `send_ping`: invalid type: null, expected a string"},
        {Json{{"installId", 5}, {"locale", 5}},
         "invalid args `installId` for command `send_ping`: invalid type: integer `5`, expected a "
         "string"},
        {Json{{"installId", "bad"}, {"locale", "en"}, {"state", true}},
         "invalid args `state` for command `send_ping`: invalid type: boolean `true`, expected a "
         "string"},
    };
    for (const auto& c : cases) {
        // A fresh PingCall per row gives each its own folder and context.
        auto answer = PingCall{}.call(c.arguments);
        ASSERT_FALSE(answer.has_value()) << c.arguments.dump();
        EXPECT_EQ(answer.error(), c.error);
    }
}

TEST(SendPing, AnInvalidInstallIdAnswersNull) {
    // An id that is too short is not an error: the command answers JSON null.
    auto answer = PingCall{}.call(Json{{"installId", "short"}, {"locale", "en"}, {"state", "x"}});
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(*answer, Json(nullptr));
}

} // namespace
