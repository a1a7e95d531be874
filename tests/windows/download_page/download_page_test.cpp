// Runs from a folder of its own that also holds a fake explorer.exe.

#include "core/dispatch.h"
#include "core/download_page.h"
#include "platform/platform.h"
#include "platform/windows/detached_start.h"
#include "support/eventually.h"
#include "support/temp_dir.h"
#include "support/test_context.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <fstream>
#include <sstream>

namespace {

namespace fs = std::filesystem;
using core::Json;

TEST(DownloadPage, IsHandedToExplorerAndNotWaitedFor) {
    testing_support::TempDir folder;
    fs::path log = folder.path / "explorer-arguments.txt";
    // The variable is set for this process, so programs started from it inherit it. The fake
    // explorer writes the arguments it received to the file it names.
    ASSERT_TRUE(SetEnvironmentVariableW(L"CORVEL_FAKE_EXPLORER_LOG", log.c_str()));
    core::Context context = testing_support::make_test_context(folder.path);

    std::optional<core::CommandResult> answer;
    // The runner passed as the last argument runs each task at once on this thread, so the answer
    // is set before invoke_handler returns.
    core::invoke_handler(
        context, {"open_download_page", Json::object()},
        [&](core::CommandResult result) { answer = std::move(result); },
        [](std::function<void()> task) { task(); });
    ASSERT_TRUE(answer.has_value());
    ASSERT_TRUE(answer->has_value()) << answer->error();
    // A successful open answers with JSON null and not with any data.
    EXPECT_EQ(answer->value(), Json(nullptr));

    // The fake writes its file after the command has answered; wait for it.
    ASSERT_TRUE(testing_support::eventually([&] { return fs::exists(log); }));
    std::ifstream in(log, std::ios::binary);
    std::stringstream content;
    content << in.rdbuf();
    // The log must hold exactly the URL and one newline, which shows the URL reached the fake as a
    // single argument.
    EXPECT_EQ(content.str(), core::download_page_url(context) + "\n");
    EXPECT_TRUE(core::download_page_url(context).ends_with("/zenthra-dezuro/"));
}

TEST(DownloadPage, AToolThatCannotBeFoundIsAStartFailure) {
    // A program name that cannot be found is reported as ERROR_FILE_NOT_FOUND.
    auto missing = platform::windows::start_detached("corvel-no-such-explorer", {"https://x/"});
    ASSERT_FALSE(missing.has_value());
    EXPECT_EQ(missing.error(), ERROR_FILE_NOT_FOUND);
    // The argument holds an embedded NUL (length 3). A command line cannot carry it, and the
    // result is ERROR_INVALID_PARAMETER.
    auto nul = platform::windows::start_detached("explorer.exe", {std::string("a\0b", 3)});
    ASSERT_FALSE(nul.has_value());
    EXPECT_EQ(nul.error(), ERROR_INVALID_PARAMETER);
}

} // namespace
