/*
 * Tests command dispatch through core::invoke_handler, whose bool return says only whether the
 * name was found, while every reply, including argument errors, goes to the answer callback. A
 * name must equal a command table entry exactly. Given a CommandRunners, each known command is
 * handed to exactly one of three runners, and its arguments are decoded inside that deferred job,
 * stopping at the first bad key. Dispatcher builds a context over a fresh temporary folder and
 * keeps what invoke_handler queues, and Answer holds the last reply.
 */
#include "core/dispatch.h"

#include "support/temp_dir.h"
#include "support/test_context.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace {

using core::Json;

// Empty until the callback fires, so has_value() tells whether a command has answered; the inner
// result holds either a JSON value or an error text.
struct Answer {
    std::optional<core::CommandResult> result;
};

// folder is declared before context so that the temporary folder exists before make_test_context
// reads its path, because members are initialised in declaration order.
struct Dispatcher {
    testing_support::TempDir folder;
    core::Context context = testing_support::make_test_context(folder.path);
    // Holds the tasks handed to the queuing callback without running them, so a test can tell
    // whether a command was deferred.
    std::vector<std::function<void()>> queued_tasks;

    // Each reply overwrites answer.result, so one Answer reused across calls shows only the latest
    // reply.
    bool call(const std::string& name, Json arguments, Answer& answer) {
        return core::invoke_handler(
            context, {name, std::move(arguments)},
            [&answer](core::CommandResult result) { answer.result = std::move(result); },
            [this](std::function<void()> task) { queued_tasks.push_back(std::move(task)); });
    }
};

TEST(Dispatch, NamesMatchExactly) {
    Dispatcher dispatcher;
    // A case change, a trailing space, a prefix and the empty string all miss get_log.
    for (const char* name : {"Get_log", "get_log ", "get_lo", "GET_LOG", ""}) {
        Answer answer;
        EXPECT_FALSE(dispatcher.call(name, Json::object(), answer)) << name;
        // An unknown name is reported only by the false return, and no reply is sent.
        EXPECT_FALSE(answer.result.has_value());
    }
    EXPECT_EQ(core::command_not_found("Launch_program"), "Command Launch_program not found");
}

TEST(Dispatch, WithoutACommandThreadInOrderCommandsAnswerBeforeReturning) {
    Dispatcher dispatcher;
    Answer answer;
    ASSERT_TRUE(dispatcher.call("get_log", Json::object({{"stray", 1}}), answer));
    ASSERT_TRUE(answer.result.has_value());
    // A fresh temporary folder has no log content, so the reply is an empty string and nothing is
    // queued.
    EXPECT_EQ(answer.result->value(), Json(""));
    EXPECT_TRUE(dispatcher.queued_tasks.empty());
}

// The data-file commands never wait behind a program or a tool, and the page's writes among them
// outlive a quit; only the network commands run beside everything else.
TEST(Dispatch, EachCommandTakesItsLane) {
    testing_support::TempDir folder;
    core::Context context = testing_support::make_test_context(folder.path);
    // The expected lane for each command, written in the labels that the runner lambdas below
    // record; "kept at quit" means WhenStopped::carried_out.
    const std::map<std::string, std::string> lanes = {
        {"log_message", "data files, kept at quit"},
        {"clear_log", "data files, kept at quit"},
        {"save_state", "data files, kept at quit"},
        {"export_profiles", "data files, kept at quit"},
        {"set_aside_state", "data files, kept at quit"},
        {"keep_state_copy", "data files, kept at quit"},
        {"get_state_path", "data files"},
        {"get_log", "data files"},
        {"load_state", "data files"},
        {"import_profiles", "data files"},
        {"path_exists", "data files"},
        {"get_launch_args", "data files"},
        {"launch_program", "processes"},
        {"close_program", "processes"},
        {"set_autostart", "processes"},
        {"get_autostart_status", "processes"},
        {"get_program_icon", "processes"},
        {"read_clipboard_files", "processes"},
        {"open_download_page", "processes"},
        {"check_update", "task"},
        {"send_ping", "task"},
    };
    // Commands with a required argument; given an empty object, they fail on it before touching
    // anything outside.
    const std::set<std::string> takes_arguments = {
        "launch_program",  "close_program",   "get_program_icon", "log_message",   "path_exists",
        "export_profiles", "import_profiles", "save_state",       "set_autostart", "send_ping"};
    // Equal sizes, plus lanes.at() throwing on any name it lacks, mean the table and this map list
    // the same commands.
    ASSERT_EQ(core::command_table().size(), lanes.size());
    for (const auto& command : core::command_table()) {
        std::vector<std::function<void()>> jobs;
        std::vector<std::string> taken;
        core::CommandRunners runners{
            .data_files =
                [&](std::function<void()> job, core::WhenStopped when_stopped) {
                    taken.push_back(when_stopped == core::WhenStopped::carried_out
                                        ? "data files, kept at quit"
                                        : "data files");
                    jobs.push_back(std::move(job));
                },
            .processes =
                [&](std::function<void()> job) {
                    taken.push_back("processes");
                    jobs.push_back(std::move(job));
                },
            .task =
                [&](std::function<void()> job) {
                    taken.push_back("task");
                    jobs.push_back(std::move(job));
                }};
        Answer answer;
        // Missing arguments: the argument error, too, is only answered when the job runs.
        ASSERT_TRUE(core::invoke_handler(
            context, {std::string(command.name), Json::object()},
            [&answer](core::CommandResult result) { answer.result = std::move(result); }, runners));
        EXPECT_FALSE(answer.result.has_value()) << command.name;
        // Exactly one runner call per command, in the expected lane.
        EXPECT_EQ(taken, std::vector<std::string>{lanes.at(std::string(command.name))})
            << command.name;
        if (!takes_arguments.contains(std::string(command.name))) {
            continue; // run, these would reach the network, the desktop or the system tools
        }
        // jobs holds exactly one job here, because taken held exactly one lane.
        jobs.front()();
        ASSERT_TRUE(answer.result.has_value()) << command.name;
        ASSERT_FALSE(answer.result->has_value()) << command.name;
        EXPECT_TRUE(answer.result->error().starts_with("invalid args `")) << command.name;
    }
}

TEST(Dispatch, TheFirstUnreadableArgumentWinsAndTheBodyDoesNotRun) {
    Dispatcher dispatcher;
    Answer answer;
    // path is read before json, so while path is absent its error wins, although json is also
    // wrong.
    ASSERT_TRUE(dispatcher.call("export_profiles", Json::object({{"json", 5}}), answer));
    EXPECT_EQ(answer.result->error(), "invalid args `path` for command `export_profiles`: command "
                                      "export_profiles missing required key path");
    auto target = dispatcher.folder.path / "out.json";
    ASSERT_TRUE(dispatcher.call("export_profiles",
                                Json::object({{"path", target.string()}, {"json", 5}}), answer));
    EXPECT_EQ(answer.result->error(), "invalid args `json` for command `export_profiles`: invalid "
                                      "type: integer `5`, expected a string");
    // Neither failure wrote the target, so the command body never ran.
    EXPECT_FALSE(std::filesystem::exists(target));
}

TEST(Dispatch, ArgumentsThatAreNotAnObjectCountAsNoKeys) {
    Dispatcher dispatcher;
    Answer answer;
    // An array carries no keys, so the first required key, message, is reported missing.
    ASSERT_TRUE(dispatcher.call("log_message", Json::array({"message"}), answer));
    EXPECT_EQ(answer.result->error(), "invalid args `message` for command `log_message`: command "
                                      "log_message missing required key message");
}

TEST(Dispatch, GetLaunchArgsListsEveryArgument) {
    Dispatcher dispatcher;
    dispatcher.context.launch_args = {"/opt/corvel-dezuro", "--autostart", "--AUTOSTART"};
    Answer answer;
    // A null arguments value is accepted by a command that reads no arguments.
    ASSERT_TRUE(dispatcher.call("get_launch_args", nullptr, answer));
    // Every launch argument comes back in order, including the program path and an entry that
    // differs from another only in case.
    EXPECT_EQ(answer.result->value(),
              Json::array({"/opt/corvel-dezuro", "--autostart", "--AUTOSTART"}));
}

} // namespace
