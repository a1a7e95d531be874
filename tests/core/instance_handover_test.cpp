/*
 * Checks the one-line text form of an InstanceHandover, which carries a working folder and an
 * argument list. encode_handover must produce exactly one newline-terminated line that
 * decode_handover turns back into the same values. Invalid UTF-8 is replaced rather than refused,
 * and text that is not a complete JSON line with a string cwd and an array of string args decodes
 * to nothing.
 */
#include "core/instance_handover.h"

#include <gtest/gtest.h>

namespace {

TEST(InstanceHandover, RoundTripsFolderAndArguments) {
    core::InstanceHandover sent{"/home/u/dir with space", {"/usr/bin/app", "--autostart", "ä\"\n"}};
    auto line = core::encode_handover(sent);
    EXPECT_TRUE(line.ends_with('\n'));
    // The only newline is the final one, so the quote and newline inside the third argument must
    // be escaped within the line.
    EXPECT_EQ(line.find('\n'), line.size() - 1);
    auto received = core::decode_handover(line);
    ASSERT_TRUE(received);
    EXPECT_EQ(received->working_dir, sent.working_dir);
    EXPECT_EQ(received->arguments, sent.arguments);
}

TEST(InstanceHandover, InvalidUtf8IsReplacedNotRefused) {
    auto received = core::decode_handover(core::encode_handover({"/", {"a\xff"}}));
    ASSERT_TRUE(received);
    EXPECT_EQ(received->arguments.front(), "a\xEF\xBF\xBD");
}

TEST(InstanceHandover, AnythingElseIsNoHandover) {
    for (std::string_view text : {"", "\n", "{}\n",
                                  R"({"cwd":"/","args":"x"})"
                                  "\n",
                                  R"({"cwd":"/","args":[1]})"
                                  "\n",
                                  R"({"cwd":"/","args":[]})", "not json\n"}) {
        EXPECT_FALSE(core::decode_handover(text)) << text;
    }
    // This object was refused above only because it had no newline, so a complete line needs its
    // terminator.
    EXPECT_TRUE(core::decode_handover(R"({"cwd":"/","args":[]})"
                                      "\n"));
}

} // namespace
