/*
 * Tests the argument reader for command calls. Every failure message has the form "invalid args
 * `key` for command `name`: detail". The detail says whether a key is missing, has the wrong JSON
 * type, or has the right type with a value out of range. Single readers are tested for text,
 * booleans, 32-bit unsigned numbers and optional text. record is tested next: it fills a struct
 * member by member and stops at the first member that fails. Last comes the text that describes a
 * JSON value inside those messages.
 */
#include "core/args.h"

#include <gtest/gtest.h>

namespace {

using core::arg;
using core::ArgReader;
using core::Json;

// One case for the text reader: the arguments as JSON text and the exact error expected.
struct KindCase {
    const char* arguments;
    const char* expected_error; // empty when the read succeeds
};

class TextArgument : public ::testing::TestWithParam<KindCase> {};

// An empty expected error means success; otherwise the message must match word for word.
TEST_P(TextArgument, ReadsOnlyStrings) {
    Json arguments = Json::parse(GetParam().arguments);
    auto value = ArgReader("launch_program", arguments).text("path");
    if (std::string(GetParam().expected_error).empty()) {
        ASSERT_TRUE(value.has_value()) << value.error();
    } else {
        ASSERT_FALSE(value.has_value());
        EXPECT_EQ(value.error(), GetParam().expected_error);
    }
}

// Empty and padded strings are accepted. A JSON array is treated like an object without the key,
// so it reports a missing key rather than a wrong type. Each other JSON type gets its own wording.
INSTANTIATE_TEST_SUITE_P(
    Cases, TextArgument,
    ::testing::Values(
        KindCase{R"({"path":""})", ""}, KindCase{R"({"path":" x "})", ""},
        KindCase{R"({})", "invalid args `path` for command `launch_program`: command "
                          "launch_program missing required key path"},
        KindCase{R"([1,2])", "invalid args `path` for command `launch_program`: command "
                             "launch_program missing required key path"},
        KindCase{R"({"path":null})",
                 "invalid args `path` for command `launch_program`: invalid type: null, expected a "
                 "string"},
        KindCase{R"({"path":5})", "invalid args `path` for command `launch_program`: invalid "
                                  "type: integer `5`, expected a string"},
        KindCase{R"({"path":-3})", "invalid args `path` for command `launch_program`: invalid "
                                   "type: integer `-3`, expected a string"},
        KindCase{R"({"path":12.5})", "invalid args `path` for command `launch_program`: invalid "
                                     "type: floating point `12.5`, expected a string"},
        KindCase{R"({"path":true})", "invalid args `path` for command `launch_program`: invalid "
                                     "type: boolean `true`, expected a string"},
        KindCase{R"({"path":[]})", "invalid args `path` for command `launch_program`: invalid "
                                   "type: sequence, expected a string"},
        KindCase{R"({"path":{}})", "invalid args `path` for command `launch_program`: invalid "
                                   "type: map, expected a string"}));

TEST(BooleanArgument, RejectsLookalikes) {
    // The quoting follows the reader: strings go in double quotes, numbers and booleans in
    // backquotes, and null stays bare.
    struct Case {
        const char* arguments;
        const char* detail;
    } cases[] = {
        {R"({"runAsAdmin":"true"})", "invalid type: string \"true\", expected a boolean"},
        {R"({"runAsAdmin":1})", "invalid type: integer `1`, expected a boolean"},
        {R"({"runAsAdmin":null})", "invalid type: null, expected a boolean"},
    };
    for (const auto& c : cases) {
        auto value = ArgReader("launch_program", Json::parse(c.arguments)).boolean("runAsAdmin");
        ASSERT_FALSE(value.has_value()) << c.arguments;
        EXPECT_EQ(value.error(),
                  std::string("invalid args `runAsAdmin` for command `launch_program`: ") +
                      c.detail);
    }
    EXPECT_EQ(ArgReader("x", Json::parse(R"({"b":false})")).boolean("b").value(), false);
}

TEST(U32Argument, AcceptsTheWholeRangeOnly) {
    auto read = [](const char* arguments) {
        return ArgReader("close_program", Json::parse(arguments)).u32("pid");
    };
    // The bounds 0 and 4294967295 are both accepted. -1 and 4294967296 have the right type but lie
    // outside u32, so their detail says "invalid value", while 12.0 is a type error even though it
    // is whole.
    EXPECT_EQ(read(R"({"pid":0})").value(), 0u);
    EXPECT_EQ(read(R"({"pid":4294967295})").value(), 4294967295u);
    EXPECT_EQ(read(R"({"pid":-1})").error(), "invalid args `pid` for command `close_program`: "
                                             "invalid value: integer `-1`, expected u32");
    EXPECT_EQ(read(R"({"pid":4294967296})").error(),
              "invalid args `pid` for command `close_program`: invalid value: integer "
              "`4294967296`, expected u32");
    EXPECT_EQ(read(R"({"pid":12.0})").error(), "invalid args `pid` for command `close_program`: "
                                               "invalid type: floating point `12.0`, expected u32");
    EXPECT_EQ(read(R"({"pid":"12"})").error(), "invalid args `pid` for command `close_program`: "
                                               "invalid type: string \"12\", expected u32");
}

TEST(OptionalTextArgument, NullAndMissingMeanNone) {
    // Missing and null both give an empty optional, unlike the plain text reader, which rejects
    // null; a wrong type is still an error, and surrounding spaces are kept.
    EXPECT_FALSE(ArgReader("c", Json::parse("{}")).optional_text("cwd").value().has_value());
    EXPECT_FALSE(
        ArgReader("c", Json::parse(R"({"cwd":null})")).optional_text("cwd").value().has_value());
    EXPECT_EQ(ArgReader("c", Json::parse(R"({"cwd":" D:\\Work "})")).optional_text("cwd").value(),
              " D:\\Work ");
    EXPECT_EQ(ArgReader("launch_program", Json::parse(R"({"cwd":5})")).optional_text("cwd").error(),
              "invalid args `cwd` for command `launch_program`: invalid type: integer `5`, "
              "expected a string");
}

TEST(BytesPayload, NoArgumentCanBeRead) {
    // The third argument marks a call whose payload is raw bytes rather than JSON, so no key can
    // be read; optional_text fails too instead of reporting none.
    ArgReader reader("save_state", Json(nullptr), true);
    std::string expected = "invalid args `json` for command `save_state`: command save_state "
                           "expected a value for key json but the IPC call used a bytes payload";
    EXPECT_EQ(reader.text("json").error(), expected);
    EXPECT_FALSE(reader.optional_text("json").has_value());
}

// Has one member for each reader kind, so that record is exercised with every one.
struct EveryKind {
    std::string name;
    std::optional<std::string> folder;
    bool hidden = false;
    std::uint32_t count = 0;
};

std::expected<EveryKind, std::string> read_every_kind(const char* arguments) {
    // Each arg pairs a key with a member pointer, and the member's type picks the reader; the keys
    // are read in this order.
    return ArgReader("c", Json::parse(arguments))
        .record(arg("name", &EveryKind::name), arg("folder", &EveryKind::folder),
                arg("hidden", &EveryKind::hidden), arg("count", &EveryKind::count));
}

TEST(RecordArguments, EachMemberIsReadByTheReaderOfItsType) {
    auto read = read_every_kind(R"({"name":"a","folder":"D:\\x","hidden":true,"count":7})");
    ASSERT_TRUE(read.has_value()) << read.error();
    EXPECT_EQ(read->name, "a");
    EXPECT_EQ(read->folder, "D:\\x");
    EXPECT_TRUE(read->hidden);
    EXPECT_EQ(read->count, 7u);
    // With folder absent, the optional member stays empty while the other members are still read.
    EXPECT_FALSE(read_every_kind(R"({"name":"a","hidden":false,"count":0})")->folder.has_value());
    EXPECT_EQ(read_every_kind(R"({"name":"a","hidden":false,"count":-1})").error(),
              "invalid args `count` for command `c`: invalid value: integer `-1`, expected u32");
}

TEST(RecordArguments, TheFirstFieldInOrderThatCannotBeReadGivesTheError) {
    // The missing name is reported even though folder and hidden are also wrong, because name
    // comes first in the record call.
    EXPECT_EQ(read_every_kind(R"({"folder":5,"hidden":"no"})").error(),
              "invalid args `name` for command `c`: command c missing required key name");
    EXPECT_EQ(
        read_every_kind(R"({"name":"a","folder":5,"hidden":"no"})").error(),
        "invalid args `folder` for command `c`: invalid type: integer `5`, expected a string");
    EXPECT_EQ(read_every_kind(R"({"name":"a","hidden":"no"})").error(),
              "invalid args `hidden` for command `c`: invalid type: string \"no\", expected a "
              "boolean");
}

TEST(DescribeValue, EscapesStringsLikeTheReader) {
    // Quotes, backslashes and newlines are escaped with backslashes, and a large double is written
    // out in full decimal with ".0" rather than in exponent form.
    EXPECT_EQ(core::describe_json_value(Json("a\"b\\c\n")), "string \"a\\\"b\\\\c\\n\"");
    EXPECT_EQ(core::describe_json_value(Json(1e21)), "floating point `1000000000000000000000.0`");
}

} // namespace
