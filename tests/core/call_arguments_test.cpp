#include "core/call_arguments.h"

#include "core/args.h"

#include <gtest/gtest.h>

namespace {

using core::ArgReader;
using core::parse_call_arguments;

// The page's JSON writer escapes half a surrogate pair as a lone \u escape.
TEST(CallArguments, ReadsLoneSurrogatesAsReplacementCharacters) {
    struct Case {
        const char* sent;
        const char* label; // UTF-8
    } cases[] = {
        {R"({"label":"Rig \ud83d"})", "Rig \xEF\xBF\xBD"},
        {R"({"label":"\ude00 Rig"})", "\xEF\xBF\xBD Rig"},
        {R"({"label":"\ud83d\ud83d\ude00"})", "\xEF\xBF\xBD\xF0\x9F\x98\x80"},
        {R"({"label":"\uD83D\uDE00 whole pair"})", "\xF0\x9F\x98\x80 whole pair"},
        {R"({"label":"back\\ud83d slash"})", "back\\ud83d slash"},
        {R"({"label":"\u00e9\"\n"})", "\xC3\xA9\"\n"},
        {R"({"label":"a\ud83db\\\ude00c\"d"})", "a\xEF\xBF\xBD"
                                                "b\\\xEF\xBF\xBD"
                                                "c\"d"},
        {R"({"label":"end\ud83d"})", "end\xEF\xBF\xBD"},
    };
    for (const auto& c : cases) {
        auto arguments = parse_call_arguments(c.sent);
        auto label = ArgReader("launch_program", arguments).text("label");
        ASSERT_TRUE(label.has_value()) << c.sent << ": " << label.error();
        EXPECT_EQ(*label, c.label) << c.sent;
    }
}

// A save carries the whole saved state: a long text full of escapes, read as it is.
TEST(CallArguments, ReadsALongTextWithManyEscapesUnchanged) {
    std::string state;
    for (int i = 0; i < 2000; ++i) {
        state += R"({"label":"tool \"quoted\" \\ \u00e9 \ud83d\ude00",)";
    }
    const core::Json sent = core::Json::object({{"json", state}});
    EXPECT_EQ(core::replace_lone_surrogate_escapes(sent.dump()), sent.dump());
    auto json = ArgReader("save_state", parse_call_arguments(sent.dump())).text("json");
    ASSERT_TRUE(json.has_value());
    EXPECT_EQ(*json, state);
}

TEST(CallArguments, TextThatIsNoJsonCountsAsAnObjectWithoutKeys) {
    for (const char* sent : {"", "{", R"({"label":"\ud83)", "not json"}) {
        EXPECT_EQ(parse_call_arguments(sent), core::Json::object()) << sent;
    }
    EXPECT_EQ(parse_call_arguments("[1]"), core::Json::array({1}));
}

} // namespace
