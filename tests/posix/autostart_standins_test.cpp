// The start-up entry commands against the real Run-key and schtasks stand-ins.

#include "core/autostart.h"

#include "posix/scoped_env.h"
#include "support/temp_dir.h"
#include "support/test_context.h"

#include <gtest/gtest.h>

namespace {

using core::Json;

// Members are initialized in declaration order, so the temporary folders exist before
// XDG_CONFIG_HOME points at one of them and before the context is made.
class AutostartStandins : public ::testing::Test {
  protected:
    testing_support::TempDir roaming;
    testing_support::TempDir config;
    testing_support::ScopedEnv xdg{"XDG_CONFIG_HOME", config.path.string()};
    core::Context context = testing_support::make_test_context(roaming.path);

    // The executor runs each task at once, so a handler that answers has set answer by the time
    // invoke_handler returns; without an answer the result is the error "no answer".
    core::CommandResult call(const std::string& name, Json arguments = Json::object()) {
        std::optional<core::CommandResult> answer;
        core::invoke_handler(
            context, {name, std::move(arguments)},
            [&](core::CommandResult result) { answer = std::move(result); },
            [](std::function<void()> task) { task(); });
        return answer.value_or(std::unexpected(std::string("no answer")));
    }

    // value() throws if the command failed, which fails the test at that call.
    std::string status() { return call("get_autostart_status").value().dump(); }

    core::CommandResult set(bool enabled, const std::string& method) {
        return call("set_autostart", {{"enabled", enabled}, {"method", method}});
    }

    bool task_exists(const std::string& name) {
        auto ran = context.ops.processes.run_hidden("schtasks", {"/Query", "/TN", name}, {});
        // A task counts as existing only when the query exits with 0.
        return ran && ran->exit_code == 0;
    }

    std::optional<platform::RegistryValue> run_value(const std::string& name) {
        auto& startup = context.ops.startup;
        auto key = startup.open_key_for_reading(startup.run_key);
        if (!key) {
            return std::nullopt;
        }
        auto value = startup.query_value(*key, name, 65536);
        (void)startup.close_key(*key);
        return value ? std::optional(*value) : std::nullopt;
    }
};

TEST_F(AutostartStandins, SwitchingBetweenKindsAndOff) {
    // With nothing set up, the status reports disabled with method "registry".
    EXPECT_EQ(status(), R"({"enabled":false,"method":"registry"})");

    ASSERT_EQ(set(true, "task").value(), Json(nullptr));
    EXPECT_EQ(status(), R"({"enabled":true,"method":"task"})");

    ASSERT_EQ(set(true, "registry").value(), Json(nullptr));
    EXPECT_EQ(status(), R"({"enabled":true,"method":"registry"})");
    // Switching to the registry removes the task that was set up before.
    EXPECT_FALSE(task_exists("CorvelDezuro"));
    auto value = run_value("CorvelDezuro");
    ASSERT_TRUE(value.has_value());
    EXPECT_EQ(value->type, platform::reg_sz);
    // The expected run command is the quoted executable path followed by --autostart.
    std::string command = "\"" + context.ops.startup.executable_path().value() + "\" --autostart";
    EXPECT_EQ(value->data, core::autostart::registry_string_value(command));

    ASSERT_EQ(set(true, "task").value(), Json(nullptr));
    // Switching back to a task removes the run value.
    EXPECT_FALSE(run_value("CorvelDezuro").has_value());
    EXPECT_EQ(status(), R"({"enabled":true,"method":"task"})");

    ASSERT_EQ(set(false, "task").value(), Json(nullptr));
    // After disabling, the status reports "registry" whatever method the call named.
    EXPECT_EQ(status(), R"({"enabled":false,"method":"registry"})");
    EXPECT_FALSE(task_exists("CorvelDezuro"));
}

TEST_F(AutostartStandins, LegacyEntriesAloneDoNotCountAndAreRemovedWhenDisabling) {
    auto& startup = context.ops.startup;
    auto key = startup.create_key(startup.run_key).value();
    ASSERT_TRUE(startup
                    .set_value(key, "ZenthraDezuroQX7VDR", platform::reg_sz,
                               core::autostart::registry_string_value("old"))
                    .has_value());
    (void)startup.close_key(key);
    ASSERT_EQ(context.ops.processes
                  .run_hidden("schtasks",
                              {"/Create", "/F", "/SC", "ONLOGON", "/RL", "HIGHEST", "/TN",
                               "ZenthraDezuroTOVRIN", "/TR", "old"},
                              {})
                  ->exit_code,
              0);
    // The entries under the legacy names alone do not count as enabled.
    EXPECT_EQ(status(), R"({"enabled":false,"method":"registry"})");

    // With "Task" capitalized, the status afterwards reports the registry method, and enabling
    // deletes the legacy task but keeps the legacy run value.
    ASSERT_EQ(set(true, "Task").value(), Json(nullptr));
    EXPECT_EQ(status(), R"({"enabled":true,"method":"registry"})");
    EXPECT_TRUE(run_value("ZenthraDezuroQX7VDR").has_value());
    EXPECT_FALSE(task_exists("ZenthraDezuroTOVRIN"));

    ASSERT_EQ(set(false, "registry").value(), Json(nullptr));
    // Disabling removes the legacy run value as well as the current one.
    EXPECT_FALSE(run_value("ZenthraDezuroQX7VDR").has_value());
    EXPECT_FALSE(run_value("CorvelDezuro").has_value());
}

TEST_F(AutostartStandins, ALongRunValueCounts) {
    auto& startup = context.ops.startup;
    auto key = startup.create_key(startup.run_key).value();
    ASSERT_TRUE(startup
                    .set_value(key, "CorvelDezuro", platform::reg_sz,
                               core::autostart::registry_string_value(std::string(3000, 'p')))
                    .has_value());
    (void)startup.close_key(key);
    // A run value whose command is 3000 characters long is still read back and counts as enabled.
    EXPECT_EQ(status(), R"({"enabled":true,"method":"registry"})");
}

} // namespace
