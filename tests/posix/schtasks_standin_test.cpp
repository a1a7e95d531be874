#include "platform/processes.h"

#include "posix/scoped_env.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace {

namespace fs = std::filesystem;

class SchtasksStandin : public ::testing::Test {
  protected:
    testing_support::TempDir config;
    // Declared after config, so the folder exists before XDG_CONFIG_HOME points at it; members are
    // destroyed in reverse order, so the variable is restored before the folder is removed.
    testing_support::ScopedEnv xdg{"XDG_CONFIG_HOME", config.path.string()};
    fs::path store = config.path / "corvel-dezuro-standins" / "scheduled-tasks.json";

    platform::ProcessOutput run(const std::vector<std::string>& args) {
        auto result =
            platform::native_process_ops().run_hidden(CORVEL_TOOL_DIR "/schtasks", args, {});
        // A failure to start the tool at all is recorded as a test failure and becomes exit code
        // -1 with empty output, so the caller's checks fail instead of reading an empty result.
        EXPECT_TRUE(result.has_value()) << result.error();
        return result.value_or(platform::ProcessOutput{-1, "", ""});
    }

    platform::ProcessOutput create(const std::string& name, const std::string& command,
                                   bool replace = true) {
        std::vector<std::string> args = {"/Create"};
        // /F is what lets /Create overwrite a task of the same name;
        // AnExistingTaskIsReplacedOnlyWithF passes replace=false to leave it out.
        if (replace) {
            args.push_back("/F");
        }
        args.insert(args.end(), {"/SC", "ONLOGON", "/RL", "HIGHEST", "/TN", name, "/TR", command});
        return run(args);
    }

    std::string stored() {
        // When the store does not exist the stream opens nothing and the result is an empty
        // string.
        std::ifstream in(store);
        std::stringstream content;
        content << in.rdbuf();
        return content.str();
    }
};

TEST_F(SchtasksStandin, CreateQueryDeleteAnswerLikeTheWindowsTool) {
    // Before anything is created, a query fails with exit code 1 and the not-found text on
    // standard error only.
    auto missing = run({"/Query", "/TN", "CorvelDezuro"});
    EXPECT_EQ(missing.exit_code, 1);
    EXPECT_EQ(missing.out, "");
    EXPECT_EQ(missing.err, "ERROR: The system cannot find the file specified.\n");

    auto created = create("CorvelDezuro", "\"/opt/corvel dezuro/app\" --autostart");
    EXPECT_EQ(created.exit_code, 0);
    EXPECT_EQ(created.out,
              "SUCCESS: The scheduled task \"CorvelDezuro\" has successfully been created.\n");
    EXPECT_EQ(created.err, "");
    // The store is JSON, so the command's embedded double quotes appear escaped with backslashes
    // in the file.
    EXPECT_NE(stored().find(R"("command": "\"/opt/corvel dezuro/app\" --autostart")"),
              std::string::npos)
        << stored();

    // Queried in lower case: the lookup ignores case, and the listing shows the name as it was
    // created, at the start of a line and followed by a blank.
    auto found = run({"/Query", "/TN", "corveldezuro"});
    EXPECT_EQ(found.exit_code, 0);
    EXPECT_NE(found.out.find("\nCorvelDezuro "), std::string::npos) << found.out;

    auto deleted = run({"/Delete", "/TN", "CorvelDezuro", "/F"});
    EXPECT_EQ(deleted.exit_code, 0);
    EXPECT_EQ(deleted.out,
              "SUCCESS: The scheduled task \"CorvelDezuro\" was successfully deleted.\n");
    // A second delete of the same name fails like a query of a missing task, and afterwards
    // nothing is left to query.
    auto again = run({"/Delete", "/TN", "CorvelDezuro", "/F"});
    EXPECT_EQ(again.exit_code, 1);
    EXPECT_EQ(again.err, "ERROR: The system cannot find the file specified.\n");
    EXPECT_EQ(run({"/Query", "/TN", "CorvelDezuro"}).exit_code, 1);
}

TEST_F(SchtasksStandin, AnExistingTaskIsReplacedOnlyWithF) {
    ASSERT_EQ(create("CorvelDezuro", "first").exit_code, 0);
    // Without /F the existing task is refused, and the store still holds the first command.
    auto refused = create("CorvelDezuro", "second", false);
    EXPECT_EQ(refused.exit_code, 1);
    EXPECT_EQ(refused.err, "ERROR: Cannot create a file when that file already exists.\n");
    EXPECT_NE(stored().find("\"first\""), std::string::npos);

    // With /F the same name is overwritten: the first command is gone from the store, not kept
    // beside the second.
    ASSERT_EQ(create("CorvelDezuro", "second").exit_code, 0);
    EXPECT_EQ(stored().find("\"first\""), std::string::npos);
    EXPECT_NE(stored().find("\"second\""), std::string::npos);
}

TEST_F(SchtasksStandin, TasksAreKeptApartByName) {
    // Deleting one task must leave a task with a different name in place.
    ASSERT_EQ(create("ZenthraDezuroTOVRIN", "legacy").exit_code, 0);
    ASSERT_EQ(create("CorvelDezuro", "ours").exit_code, 0);
    ASSERT_EQ(run({"/Delete", "/TN", "CorvelDezuro", "/F"}).exit_code, 0);
    EXPECT_EQ(run({"/Query", "/TN", "ZenthraDezuroTOVRIN"}).exit_code, 0);
}

TEST_F(SchtasksStandin, BadCallsFailWithUsageErrors) {
    // Each case pairs the arguments with the exact error text: an empty call, an unknown verb,
    // /Create without /TN, /TN without a value, and an unknown /Query option; once a verb is
    // known, the usage hint names it.
    struct Case {
        std::vector<std::string> args;
        std::string err;
    } cases[] = {
        {{}, "ERROR: Invalid syntax.\nType \"SCHTASKS /?\" for usage.\n"},
        {{"/Run", "/TN", "x"},
         "ERROR: Invalid argument/option - '/Run'.\nType \"SCHTASKS /?\" for usage.\n"},
        {{"/Create", "/SC", "ONLOGON", "/TR", "x"},
         "ERROR: Invalid syntax. Mandatory option '/tn' is missing.\nType \"SCHTASKS /CREATE "
         "/?\" for usage.\n"},
        {{"/Delete", "/TN"},
         "ERROR: Invalid syntax. Value expected for '/tn'.\nType \"SCHTASKS /DELETE /?\" for "
         "usage.\n"},
        {{"/Query", "/XX"},
         "ERROR: Invalid argument/option - '/XX'.\nType \"SCHTASKS /QUERY /?\" for usage.\n"},
    };
    for (const auto& c : cases) {
        auto result = run(c.args);
        EXPECT_EQ(result.exit_code, 1);
        EXPECT_EQ(result.err, c.err);
    }
    // None of these failed calls may create the store.
    EXPECT_FALSE(fs::exists(store));
}

TEST_F(SchtasksStandin, AnUnreadableStoreIsLeftAlone) {
    fs::create_directories(store.parent_path());
    // A store cut off mid-JSON must make /Create fail with a "cannot be read" error instead of
    // being overwritten, so its bytes stay exactly as written.
    std::ofstream(store) << "[1,";
    auto result = create("CorvelDezuro", "x");
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_NE(result.err.find("cannot be read"), std::string::npos) << result.err;
    EXPECT_EQ(stored(), "[1,");
}

} // namespace
