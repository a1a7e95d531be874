/*
 * Tests the get_program_icon and open_download_page commands by sending them through
 * core::invoke_handler. The Desktop fixture gives each test a context over a temporary roaming
 * folder with scripted process ops. Its call helper runs the handler's task at once on the calling
 * thread and keeps the one answer. The icon tests check the PowerShell script that is sent, how
 * its exit code and streams become a data URL or an error, and the wait limit. The download page
 * tests swap in an open_url hook that either records the address or fails.
 */
#include "core/download_page.h"
#include "core/program_icon.h"

#include "support/fake_processes.h"
#include "support/temp_dir.h"
#include "support/test_context.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace {

using core::Json;
using testing_support::exited;
using testing_support::ToolResult;

// Members are built in declaration order, so roaming exists before context is made from its path.
// SetUp then points the context's process ops at processes.
class Desktop : public ::testing::Test {
  protected:
    testing_support::TempDir roaming;
    core::Context context = testing_support::make_test_context(roaming.path);
    testing_support::FakeProcesses processes;

    void SetUp() override { context.ops.processes = processes.ops(); }

    // The scheduler lambda runs the task directly, so the answer callback has already fired by the
    // time invoke_handler returns. A handler that never answers yields the error "no answer"
    // instead of an exception.
    core::CommandResult call(const std::string& name, Json arguments = Json::object()) {
        std::optional<core::CommandResult> answer;
        core::invoke_handler(
            context, {name, std::move(arguments)},
            [&](core::CommandResult result) { answer = std::move(result); },
            [](std::function<void()> task) { task(); });
        return answer.value_or(std::unexpected(std::string("no answer")));
    }
};

TEST_F(Desktop, IconScriptCarriesThePathQuoted) {
    processes.script(exited(0, "iVBORw0KGgo=\r\n"));
    // The apostrophe in the path must come back doubled inside the single-quoted literal of the
    // script.
    ASSERT_TRUE(call("get_program_icon", {{"path", "D:\\Bob's Tools\\x.exe"}}).has_value());
    ASSERT_EQ(processes.runs().size(), 1u);
    EXPECT_EQ(processes.runs()[0].tool, "powershell");
    // The script is the last argument. It exits with code 1 when no icon is found, which the "no
    // icon" case below turns into an empty error.
    EXPECT_EQ(processes.runs()[0].args.back(),
              "Add-Type -AssemblyName System.Drawing; $icon = "
              "[System.Drawing.Icon]::ExtractAssociatedIcon('D:\\Bob''s Tools\\x.exe'); if ($icon "
              "-eq $null) { exit 1 }; $bmp = $icon.ToBitmap(); $ms = New-Object "
              "System.IO.MemoryStream; $bmp.Save($ms, [System.Drawing.Imaging.ImageFormat]::Png); "
              "[Convert]::ToBase64String($ms.ToArray())");
}

// Exit 0 gives a PNG data URL over the trimmed output, unchecked. A nonzero exit gives the trimmed
// standard error, even when that is empty. Output that is blank after trimming gives a fixed
// message. A start failure or a run that was ended gets the prefix "Could not run powershell: ".
TEST_F(Desktop, IconAnswers) {
    struct Case {
        const char* name;
        ToolResult run;
        core::CommandResult expected;
    } cases[] = {
        {"line end dropped", exited(0, "iVBORw0KGgo=\r\n"),
         Json("data:image/png;base64,iVBORw0KGgo=")},
        {"output not checked", exited(0, " not base64 \n"),
         Json("data:image/png;base64,not base64")},
        {"no icon: empty error", exited(1), std::unexpected(std::string(""))},
        {"script error trimmed", exited(1, "partial", "\r\nException calling ...\r\n"),
         std::unexpected(std::string("Exception calling ..."))},
        {"blank output", exited(0, " \r\n\t"),
         std::unexpected(std::string("No icon available for this file"))},
        {"no powershell", ToolResult(std::unexpected(std::string("program not found"))),
         std::unexpected(std::string("Could not run powershell: program not found"))},
        {"past the time limit", testing_support::cut_short(platform::CutShort::time_limit),
         std::unexpected(std::string(
             "Could not run powershell: it did not finish within 30 seconds and was ended"))},
    };
    for (const auto& c : cases) {
        processes.script(c.run);
        EXPECT_EQ(call("get_program_icon", {{"path", "C:\\x.exe"}}), c.expected) << c.name;
    }
    // Each recorded wait must carry core::tool_time_limit, which the time-limit row renders as 30
    // seconds.
    for (const auto& wait : processes.state->waits) {
        EXPECT_EQ(wait.time_limit, std::chrono::milliseconds(core::tool_time_limit));
    }
}

// A path that is not a string is refused while the arguments are read, before any process starts.
// The error names the key, the command and the JSON type found.
TEST_F(Desktop, IconNeedsAPathText) {
    EXPECT_EQ(call("get_program_icon", {{"path", 3}}).error(),
              "invalid args `path` for command `get_program_icon`: invalid type: integer `3`, "
              "expected a string");
    EXPECT_TRUE(processes.runs().empty());
}

// download_page_url appends a fixed path with a trailing slash to the vendor site. The command
// opens that address and answers JSON null on success.
TEST_F(Desktop, DownloadPageOpensTheVendorsAddress) {
    context.vendor_site = "https://downloads.test";
    std::vector<std::string> opened;
    context.ops.desktop.open_url = [&](const std::string& url) -> std::expected<void, int> {
        opened.push_back(url);
        return {};
    };
    EXPECT_EQ(core::download_page_url(context), "https://downloads.test/zenthra-dezuro/");
    EXPECT_EQ(call("open_download_page").value(), Json(nullptr));
    EXPECT_EQ(opened, std::vector<std::string>{"https://downloads.test/zenthra-dezuro/"});
}

// open_url reports an errno-style code. The command's error is exactly the system ops' text for
// that code, so the test compares against the same function rather than a literal.
TEST_F(Desktop, DownloadPageStartFailureIsTheSystemsText) {
    context.ops.desktop.open_url = [](const std::string&) -> std::expected<void, int> {
        return std::unexpected(ENOENT);
    };
    EXPECT_EQ(call("open_download_page").error(), context.ops.system.error_text(ENOENT));
}

} // namespace
