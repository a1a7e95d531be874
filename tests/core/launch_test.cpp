/*
 * Tests launch_program, which turns a launch request into a PowerShell Start-Process command, runs
 * it, and reads back the process ID. split_launch_arguments breaks the argument string into
 * tokens. build_launch_script quotes the path, tokens and working folder into the script, and
 * parse_process_id reads the tool's output. The LaunchProgram fixture drives the whole command
 * through invoke_handler against a scripted fake process runner. It then checks the answer, the
 * recorded tool runs and the launch log written in a temporary roaming folder.
 */
#include "core/launch.h"

#include "support/fake_processes.h"
#include "support/temp_dir.h"
#include "support/test_context.h"

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <optional>
#include <sstream>

namespace {

namespace fs = std::filesystem;
using core::Json;
using testing_support::exited;
using testing_support::fixed_stamp;
using testing_support::ToolRun;
using Tokens = std::vector<std::string>;

// Quotes group text and are dropped. An empty quoted pair yields no token, an unclosed quote runs
// to the end, and quoted text joins adjacent unquoted text: a"b c"d gives the single token ab cd.
TEST(SplitLaunchArguments, SplitsAtWhiteSpaceOutsideQuotes) {
    // Backslashes are plain characters here, not escapes: in "C:\My Files\" the backslash before
    // the closing quote does not stop that quote from ending the group.
    struct Case {
        std::string args;
        Tokens tokens;
    } cases[] = {
        {"", {}},
        {" \t \r\n", {}},
        {"  a \t b  ", {"a", "b"}},
        {"a \"b c\" d", {"a", "b c", "d"}},
        {"x \"\" y", {"x", "y"}},
        {"\"\"", {}},
        {"\"x y", {"x y"}},
        {"a\"b c\"d", {"ab cd"}},
        {"a\xC2\xA0"
         "b\xE3\x80\x80"
         "c",
         {"a", "b", "c"}},
        {"\"a\xC2\xA0"
         "b\xE3\x80\x80"
         "c\"",
         {"a\xC2\xA0"
          "b\xE3\x80\x80"
          "c"}},
        {"C:\\dir\\ \"C:\\My Files\\\"", {"C:\\dir\\", "C:\\My Files\\"}},
        {"--port 7 \"my log.txt\"", {"--port", "7", "my log.txt"}},
        {"it's \xE2\x80\x99quoted\xE2\x80\x99", {"it's", "\xE2\x80\x99quoted\xE2\x80\x99"}},
        {"\xE2\x80\x8B"
         "a",
         {"\xE2\x80\x8B"
          "a"}}, // zero-width space is no white space
    };
    // The multi-byte separator sequences in the non-ASCII cases split tokens outside quotes and
    // stay inside quoted text.
    for (const auto& c : cases) {
        EXPECT_EQ(core::split_launch_arguments(c.args), c.tokens) << c.args;
    }
}

// The script always has -FilePath, -PassThru and the closing $p.Id. It adds -ArgumentList only
// when there are tokens, -WorkingDirectory only when cwd has non-blank text, and -Verb RunAs only
// when run_as_admin is true, always in that order.
TEST(BuildLaunchScript, WritesOnlyTheRequestedPieces) {
    struct Case {
        std::string path;
        Tokens tokens;
        // nullopt, an empty string or only spaces leave the working directory out; otherwise the
        // text is kept untrimmed, as ' D:\Work ' shows.
        std::optional<std::string> cwd;
        bool run_as_admin;
        // Every value goes in single quotes with each apostrophe doubled; the typographic quote
        // sequences in one case are doubled the same way.
        std::string script;
    } cases[] = {
        {"C:\\Tools\\rig.exe",
         {"--port", "7", "my log.txt"},
         std::nullopt,
         true,
         "$p = Start-Process -FilePath 'C:\\Tools\\rig.exe' -PassThru -ArgumentList "
         "@('--port','7','\"my log.txt\"') -Verb RunAs; $p.Id"},
        {"a.exe", {}, std::nullopt, false, "$p = Start-Process -FilePath 'a.exe' -PassThru; $p.Id"},
        {"", {}, "", false, "$p = Start-Process -FilePath '' -PassThru; $p.Id"},
        {"a.exe", {}, "   ", false, "$p = Start-Process -FilePath 'a.exe' -PassThru; $p.Id"},
        {"a.exe",
         {},
         " D:\\Work ",
         false,
         "$p = Start-Process -FilePath 'a.exe' -PassThru -WorkingDirectory ' D:\\Work '; $p.Id"},
        {"C:\\O'Neil\\app.exe",
         {"it's"},
         "D:\\Bob's",
         false,
         "$p = Start-Process -FilePath 'C:\\O''Neil\\app.exe' -PassThru -ArgumentList @('it''s') "
         "-WorkingDirectory 'D:\\Bob''s'; $p.Id"},
        {"a\xE2\x80\x99; calc; \xE2\x80\x98.exe",
         {"x\xE2\x80\x9Ay"},
         std::nullopt,
         false,
         "$p = Start-Process -FilePath 'a\xE2\x80\x99\xE2\x80\x99; calc; \xE2\x80\x98\xE2\x80\x98"
         ".exe' -PassThru -ArgumentList @('x\xE2\x80\x9A\xE2\x80\x9Ay'); $p.Id"},
        {"b.cmd",
         {"1"},
         "C:\\",
         true,
         "$p = Start-Process -FilePath 'b.cmd' -PassThru -ArgumentList @('1') -WorkingDirectory "
         "'C:\\' -Verb RunAs; $p.Id"},
        // Each item carries the quoting under which the line that Start-Process joins splits
        // back into these tokens; the apostrophe doubling comes on top of it.
        {"a.exe",
         {"C:\\My Files\\", "tab\there", "C:\\dir\\", "it's here", "\u00E9t\u00E9 \u65E5"},
         std::nullopt,
         false,
         "$p = Start-Process -FilePath 'a.exe' -PassThru -ArgumentList "
         "@('\"C:\\My Files\\\\\"','\"tab\there\"','C:\\dir\\','\"it''s here\"',"
         "'\"\u00E9t\u00E9 \u65E5\"'); $p.Id"},
        // Paths are patterns to Start-Process: their wildcard characters are escaped; the
        // arguments are not paths to it and stay as they are.
        {"D:\\Rig [2]\\rig*.exe",
         {"[x]"},
         "D:\\Rig [2]",
         false,
         "$p = Start-Process -FilePath 'D:\\Rig `[2`]\\rig`*.exe' -PassThru -ArgumentList "
         "@('[x]') -WorkingDirectory 'D:\\Rig `[2`]'; $p.Id"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(core::build_launch_script(c.path, c.tokens, c.cwd, c.run_as_admin), c.script);
    }
}

// Range 0 to 4294967295 with at most one leading plus and any leading zeros. A minus, a second
// plus, a decimal point, inner spaces or line breaks, a hex prefix, or a non-ASCII digit all yield
// nullopt.
TEST(ParseProcessId, AcceptsOnlyAnUnsignedDecimal32BitNumber) {
    struct Case {
        std::string text;
        std::optional<std::uint32_t> pid;
    } cases[] = {
        {"1234", 1234},
        {"+1234", 1234},
        {"0", 0},
        {"000042", 42},
        {"4294967295", 4294967295u},
        {"4294967296", std::nullopt},
        {"99999999999999999999999", std::nullopt},
        {"", std::nullopt},
        {"+", std::nullopt},
        {"-", std::nullopt},
        {"-5", std::nullopt},
        {"++5", std::nullopt},
        {"12.0", std::nullopt},
        {"12 13", std::nullopt},
        {"12\r\n13", std::nullopt},
        {"0x10", std::nullopt},
        {"\xEF\xBC\x91", std::nullopt}, // a full-width digit
    };
    for (const auto& c : cases) {
        EXPECT_EQ(core::parse_process_id(c.text), c.pid) << c.text;
    }
}

// Each test gets a fresh temporary roaming folder, a test context rooted in it, and a scripted
// fake process runner. The launch log is expected in the identifier folder under that roaming
// folder.
class LaunchProgram : public ::testing::Test {
  protected:
    testing_support::TempDir roaming;
    core::Context context = testing_support::make_test_context(roaming.path);
    testing_support::FakeProcesses processes;
    fs::path log_path = roaming.path / "com.tovrin.zenthraloader" / "launch-log.txt";

    // SetUp runs after the member initialisers, so the context already exists when its process ops
    // are swapped for the fake's.
    void SetUp() override { context.ops.processes = processes.ops(); }

    // The executor runs each task immediately on the calling thread, so the answer callback has
    // fired before invoke_handler returns. If it never fires, the result is the error "no answer".
    core::CommandResult call(Json arguments) {
        std::optional<core::CommandResult> answer;
        EXPECT_TRUE(core::invoke_handler(
            context, {"launch_program", std::move(arguments)},
            [&](core::CommandResult result) { answer = std::move(result); },
            [](std::function<void()> task) { task(); }));
        return answer.value_or(std::unexpected(std::string("no answer")));
    }

    // Reads the whole log as raw bytes; if the file does not exist, the copy reads nothing and the
    // result is empty.
    std::string log() const {
        std::ifstream in(log_path, std::ios::binary);
        std::stringstream content;
        content << in.rdbuf();
        return content.str();
    }
};

// A valid argument object; the failure tests overwrite or erase one key at a time to build each
// error case.
Json request(std::string path = "C:\\Tools\\rig.exe") {
    return {{"label", "Rig"}, {"path", path}, {"args", "--port 7"}, {"runAsAdmin", false}};
}

TEST_F(LaunchProgram, AnswersTheIdAndLogsTheLaunch) {
    // The pid is surrounded by spaces and a CRLF that launch_program trims before parsing. On exit
    // code 0 the error text is ignored.
    processes.script(exited(0, " 1234\r\n", "ignored"));
    // Quotes in the label, an apostrophe in the path, a quoted argument, a working folder and
    // elevation make every optional script piece appear. The unknown id key must not cause an
    // error.
    Json arguments = {{"label", "My \"Rig\""}, {"path", "C:\\O'Neil\\rig.exe"},
                      {"args", "a \"b c\""},   {"cwd", "D:\\Work"},
                      {"runAsAdmin", true},    {"id", "extra keys are ignored"}};

    EXPECT_EQ(call(arguments).value(), Json(1234));
    // The tool run is compared exactly: powershell with -NoProfile, -NonInteractive, -Command, and
    // the built script as the fourth argument.
    std::vector<ToolRun> expected = {
        {"powershell",
         {"-NoProfile", "-NonInteractive", "-Command",
          "$p = Start-Process -FilePath 'C:\\O''Neil\\rig.exe' -PassThru -ArgumentList "
          "@('a','\"b c\"') -WorkingDirectory 'D:\\Work' -Verb RunAs; $p.Id"}},
    };
    EXPECT_EQ(processes.runs(), expected);
    // Each log line is the fixed stamp, the label in double quotes with its own quotes left as
    // they are, the path in parentheses, and the pid after OK.
    EXPECT_EQ(log(), std::string(fixed_stamp) +
                         "launched \"My \"Rig\"\" (C:\\O'Neil\\rig.exe) OK \u2014 pid 1234\n");
    // An elevated start waits for the user to answer the prompt: no limit, and not ended at quit.
    std::atomic<bool> quitting{false};
    // The abandon flag is set in the tools, so a null abandon in the waits shows that the elevated
    // run does not pass the flag on.
    context.tools.abandon = &quitting;
    processes.script(exited(0, "1235"));
    ASSERT_TRUE(call(arguments).has_value());
    for (const auto& wait : processes.state->waits) {
        EXPECT_EQ(wait.time_limit, std::nullopt);
        EXPECT_EQ(wait.abandon, nullptr);
    }
}

// A null cwd, a blank cwd and no cwd key must build the same script. That script is checked
// through the fourth powershell argument of every recorded run.
TEST_F(LaunchProgram, NullOrMissingWorkingFolderIsLeftOut) {
    for (Json cwd : {Json(nullptr), Json("  ")}) {
        processes.script(exited(0, "7"));
        Json arguments = request("a.exe");
        arguments["cwd"] = cwd;
        EXPECT_EQ(call(arguments).value(), Json(7));
    }
    processes.script(exited(0, "8"));
    EXPECT_EQ(call(request("a.exe")).value(), Json(8));
    for (const auto& run : processes.runs()) {
        EXPECT_EQ(run.args.at(3),
                  "$p = Start-Process -FilePath 'a.exe' -PassThru -ArgumentList @('--port','7'); "
                  "$p.Id");
    }
}

// A runner error is prefixed with "Could not run powershell: ". A non-zero exit answers its error
// text with surrounding white space trimmed, even if that leaves it empty or the output holds a
// number. Invalid UTF-8 is replaced. Exit 0 with unparsable output answers the trimmed output in
// parentheses, and the inner CRLF of "11\r\n12" keeps it unparsable.
TEST_F(LaunchProgram, EachFailureIsAnsweredAndLogged) {
    struct Case {
        testing_support::ToolResult result;
        std::string answer;
    } cases[] = {
        {std::unexpected(std::string("program not found")),
         "Could not run powershell: program not found"},
        {exited(1, "", "Start-Process : This command cannot be run.\r\nAt line:1 char:6\r\n"),
         "Start-Process : This command cannot be run.\r\nAt line:1 char:6"},
        {exited(1, "1234", "  "), ""},
        {exited(255, "", "bad \xFF byte"), "bad \xEF\xBF\xBD byte"},
        {exited(0, ""), "Launched, but couldn't read back its process ID ()"},
        {exited(0, "  \r\n"), "Launched, but couldn't read back its process ID ()"},
        {exited(0, "-5"), "Launched, but couldn't read back its process ID (-5)"},
        {exited(0, "12.0"), "Launched, but couldn't read back its process ID (12.0)"},
        {exited(0, "4294967296"), "Launched, but couldn't read back its process ID (4294967296)"},
        {exited(0, "11\r\n12\r\n"), "Launched, but couldn't read back its process ID (11\r\n12)"},
    };
    // Each case appends its own FAILED line, so the finished log holds one line per case, in
    // order.
    std::string expected_log;
    for (const auto& c : cases) {
        processes.script(c.result);
        EXPECT_EQ(call(request()).error(), c.answer);
        expected_log +=
            std::string(fixed_stamp) + "FAILED \"Rig\" (C:\\Tools\\rig.exe): " + c.answer + "\n";
    }
    EXPECT_EQ(log(), expected_log);
}

TEST_F(LaunchProgram, AFailureIsReadAsTheSystemsToolsWriteIt) {
    // The fake decodes error output with its code page sample hook instead of as UTF-8. The answer
    // and the log must both carry the decoded letters, without the trailing CRLF.
    processes.state->decode = testing_support::decode_code_page_850_sample;
    processes.script(exited(1, "", "Zugriff verweigert: \x84\x94\x81\r\n"));
    EXPECT_EQ(call(request()).error(), "Zugriff verweigert: \u00E4\u00F6\u00FC");
    EXPECT_EQ(log(), std::string(fixed_stamp) +
                         "FAILED \"Rig\" (C:\\Tools\\rig.exe): Zugriff verweigert: "
                         "\u00E4\u00F6\u00FC\n");
}

// A refused launch is still a failed launch in the log, named by whatever could be read of it.
TEST_F(LaunchProgram, ArgumentErrorsRunNothingButLogTheirFailure) {
    // Each case changes a single key of a valid request. named is how the log identifies the
    // launch, built from whatever keys still read correctly.
    struct Case {
        std::string key;
        std::optional<Json> value; // none: the key is left out
        std::string answer;
        // A label or path that fails to read is shown empty, as with the null label and the object
        // path.
        std::string named;
    } cases[] = {
        {"cwd", Json(5),
         "invalid args `cwd` for command `launch_program`: invalid type: integer `5`, expected a "
         "string",
         "\"Rig\" (C:\\Tools\\rig.exe)"},
        {"runAsAdmin", Json("true"),
         "invalid args `runAsAdmin` for command `launch_program`: invalid type: string \"true\", "
         "expected a boolean",
         "\"Rig\" (C:\\Tools\\rig.exe)"},
        {"label", Json(nullptr),
         "invalid args `label` for command `launch_program`: invalid type: null, expected a "
         "string",
         "\"\" (C:\\Tools\\rig.exe)"},
        {"path", Json::object({{"toString", 1}}),
         "invalid args `path` for command `launch_program`: invalid type: map, expected a string",
         "\"Rig\" ()"},
        {"args", std::nullopt,
         "invalid args `args` for command `launch_program`: command launch_program missing "
         "required key args",
         "\"Rig\" (C:\\Tools\\rig.exe)"},
    };
    std::string expected_log;
    for (const auto& c : cases) {
        Json arguments = request();
        if (c.value) {
            arguments[c.key] = *c.value;
        } else {
            arguments.erase(c.key);
        }
        EXPECT_EQ(call(arguments).error(), c.answer);
        expected_log += std::string(fixed_stamp) + "FAILED " + c.named + ": " + c.answer + "\n";
    }
    // With no argument object at all, the error names label first, and the log shows both label
    // and path as empty.
    EXPECT_EQ(call(Json(nullptr)).error(), "invalid args `label` for command `launch_program`: "
                                           "command launch_program missing required key label");
    expected_log += std::string(fixed_stamp) +
                    "FAILED \"\" (): invalid args `label` for command `launch_program`: command "
                    "launch_program missing required key label\n";
    // No argument error reaches the process runner.
    EXPECT_TRUE(processes.runs().empty());
    EXPECT_EQ(log(), expected_log);
}

TEST_F(LaunchProgram, AnUnwritableLogChangesNothingInTheAnswer) {
    // Creating a directory beneath the log path turns the log path itself into a directory, so
    // writing the log fails while both answers stay the same.
    fs::create_directories(log_path / "blocked");
    processes.script(exited(0, "99"));
    EXPECT_EQ(call(request()).value(), Json(99));
    processes.script(exited(2, "", "denied"));
    EXPECT_EQ(call(request()).error(), "denied");
}

// Calls launch_program directly with the test context's own process ops, not the fake. A NUL in
// the path, the arguments or the working folder each gets the same runner error.
TEST(LaunchProgramNative, ANulCharacterCannotReachPowershell) {
    testing_support::TempDir roaming;
    core::Context context = testing_support::make_test_context(roaming.path);
    // The explicit length keeps the embedded NUL, which would otherwise end the literal.
    std::string with_nul("a\0b", 3);
    std::string refused = "Could not run powershell: nul byte found in provided data";
    for (core::LaunchRequest request : {
             core::LaunchRequest{.label = "x", .path = "C:\\" + with_nul, .args = "", .cwd = {}},
             core::LaunchRequest{.label = "x", .path = "p", .args = "1 " + with_nul, .cwd = {}},
             core::LaunchRequest{.label = "x", .path = "p", .args = "", .cwd = with_nul},
         }) {
        EXPECT_EQ(core::launch_program(context, request).error(), refused);
    }
}

} // namespace
