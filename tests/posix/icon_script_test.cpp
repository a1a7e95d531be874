#include "core/dispatch.h"
#include "core/program_icon.h"
#include "standins/icon_script.h"

#include "support/temp_dir.h"
#include "support/test_context.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {

namespace fs = std::filesystem;
using core::Json;

TEST(IconScriptStandin, ReadsBackThePathTheHostPutIn) {
    // The paths mix quotes, an empty path, a typographic apostrophe and text that would run
    // commands if the quoting broke, so each round trip shows the quoting holds.
    for (std::string path : {"C:\\x.exe", "D:\\Bob's Tools\\x.exe", "''", "", "it\u2019s ok",
                             "a'); Remove-Item -Recurse ('b", "$(whoami) `n \"q\""}) {
        EXPECT_EQ(standins::icon_script_path(core::program_icon_script(path)), path) << path;
    }
}

TEST(IconScriptStandin, OtherScriptsAreNotTheIconScript) {
    std::string script = core::program_icon_script("C:\\a.exe");
    std::string injected = script;
    // The quoted path is 10 characters with its quotes; it is swapped for text that closes the
    // string early, and the parser must not accept the extra command.
    injected.replace(injected.find("'C:\\a.exe'"), 10, "'a'); Remove-Item ('b'");
    for (const std::string& other :
         {injected, script.substr(1), script + " ", std::string("Get-Process"), std::string()}) {
        EXPECT_FALSE(standins::icon_script_path(other).has_value()) << other;
    }
}

class ProgramIcon : public ::testing::Test {
  protected:
    testing_support::TempDir roaming;
    testing_support::TempDir files;
    core::Context context = testing_support::make_test_context(roaming.path);

    core::CommandResult icon(const fs::path& path) {
        std::optional<core::CommandResult> answer;
        // The task runner runs each task at once on this thread, so the answer is set before
        // invoke_handler returns; value_or only covers a handler that never answers.
        core::invoke_handler(
            context, {"get_program_icon", {{"path", path.string()}}},
            [&](core::CommandResult result) { answer = std::move(result); },
            [](std::function<void()> task) { task(); });
        return answer.value_or(std::unexpected(std::string("no answer")));
    }
};

TEST_F(ProgramIcon, AnExistingFileGetsAPngDataUrl) {
    fs::path program = files.path / "Bob's Tools" / "worker.exe";
    fs::create_directories(program.parent_path());
    std::ofstream(program) << "#!/bin/sh\n";
    auto answer = icon(program);
    ASSERT_TRUE(answer.has_value()) << answer.error();
    // "iVBORw0KGgo" is the Base64 of the PNG signature.
    EXPECT_EQ(answer->get<std::string>(),
              "data:image/png;base64," + std::string(standins::generic_program_icon_base64()));
    EXPECT_TRUE(answer->get<std::string>().starts_with("data:image/png;base64,iVBORw0KGgo"));
}

TEST_F(ProgramIcon, AMissingFileOrAFolderHasNoIcon) {
    EXPECT_EQ(icon(files.path / "missing.exe").error(), "");
    EXPECT_EQ(icon(files.path).error(), "");
}

} // namespace
