/*
 * Exercises the native startup operations against the real registry under HKEY_CURRENT_USER, each
 * test in its own scratch key. The low-level tests call create_key, set_value, query_value,
 * delete_value and close_key directly, then check the results by reading back through the system
 * API. The StartupEntry fixture runs the set_autostart and get_autostart_status commands through
 * core dispatch. It points the Run key at the scratch key and answers schtasks with a recording
 * fake, so the registry and task methods can both be checked end to end.
 */
#include "platform/platform.h"

#include "core/dispatch.h"
#include "platform/windows/executable_path.h"
#include "platform/windows/wide_text.h"
#include "support/temp_dir.h"
#include "support/test_context.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <optional>
#include <vector>

namespace {

using core::Json;
using platform::windows::wide_from_utf8;

// A key of its own under the current user for each test, removed with everything in it: the
// real Run key is never touched, and tests running side by side never meet.
struct ScratchKey {
    std::string path;
    explicit ScratchKey(const std::string& purpose)
        : path("Software\\CorvelDezuroTests\\" + purpose + "-" +
               std::to_string(GetCurrentProcessId())) {}
    ~ScratchKey() { RegDeleteTreeW(HKEY_CURRENT_USER, wide_from_utf8(path).c_str()); }

    // The value as the system reads it back, bypassing the operations under test.
    std::optional<std::pair<DWORD, std::wstring>> read(const std::string& name) const {
        DWORD type = 0;
        DWORD size = 0;
        std::wstring key = wide_from_utf8(path);
        std::wstring value = wide_from_utf8(name);
        // The first call passes no buffer and only learns the size in bytes. RRF_RT_ANY accepts
        // every type and RRF_NOEXPAND keeps expandable text as stored, so a DWORD's 4 bytes come
        // back as two wide characters.
        if (RegGetValueW(HKEY_CURRENT_USER, key.c_str(), value.c_str(), RRF_RT_ANY | RRF_NOEXPAND,
                         &type, nullptr, &size) != ERROR_SUCCESS) {
            return std::nullopt;
        }
        std::wstring data(size / sizeof(wchar_t), L'\0');
        RegGetValueW(HKEY_CURRENT_USER, key.c_str(), value.c_str(), RRF_RT_ANY | RRF_NOEXPAND,
                     &type, data.data(), &size);
        // Trims to the size actually written. The NUL stored with a text value stays in the
        // string, as the tests expect.
        data.resize(size / sizeof(wchar_t));
        return std::pair{type, data};
    }
};

// Gives the wide text's raw bytes, the form that set_value and query_value work with. With a
// 2-byte wchar_t, L"old" plus its NUL is 8 bytes.
std::string utf16_bytes(std::wstring_view text) {
    return std::string(reinterpret_cast<const char*>(text.data()), text.size() * sizeof(wchar_t));
}

TEST(Registry, CreateSetQueryDeleteAndClose) {
    ScratchKey scratch("basic");
    auto startup = platform::native_startup_ops();
    auto missing = startup.open_key_for_reading(scratch.path);
    ASSERT_FALSE(missing.has_value());
    // Opening a key that does not exist fails with registry_not_found instead of creating it.
    EXPECT_EQ(missing.error(), platform::registry_not_found);

    auto key = startup.create_key(scratch.path);
    ASSERT_TRUE(key.has_value()) << key.error();
    // The text and its terminating NUL, counted in the size.
    std::string data = utf16_bytes(std::wstring(L"\"C:\\\u00DC\\app.exe\" --autostart") + L'\0');
    ASSERT_TRUE(startup.set_value(*key, "Entry", platform::reg_sz, data).has_value());
    auto stored = scratch.read("Entry");
    ASSERT_TRUE(stored.has_value());
    EXPECT_EQ(stored->first, static_cast<DWORD>(REG_SZ));
    EXPECT_EQ(stored->second, std::wstring(L"\"C:\\\u00DC\\app.exe\" --autostart") + L'\0');

    // 2048 is the buffer size in bytes, ample for this short text.
    auto read_back = startup.query_value(*key, "Entry", 2048);
    ASSERT_TRUE(read_back.has_value());
    EXPECT_EQ(read_back->type, platform::reg_sz);
    EXPECT_EQ(read_back->data, data);

    ASSERT_TRUE(startup.delete_value(*key, "Entry").has_value());
    // After deletion, both a query and a second delete report registry_not_found. The query's
    // error carries it in a code field, while the delete returns the code itself.
    EXPECT_EQ(startup.query_value(*key, "Entry", 2048).error().code, platform::registry_not_found);
    EXPECT_EQ(startup.delete_value(*key, "Entry").error(), platform::registry_not_found);
    EXPECT_FALSE(scratch.read("Entry").has_value());
    ASSERT_TRUE(startup.close_key(*key).has_value());

    // Once the key exists it opens for reading, and creating it again opens it.
    auto reader = startup.open_key_for_reading(scratch.path);
    ASSERT_TRUE(reader.has_value());
    // A key opened for reading refuses writes.
    EXPECT_FALSE(startup.set_value(*reader, "x", platform::reg_sz, data).has_value());
    EXPECT_TRUE(startup.close_key(*reader).has_value());
    // create_key on an existing key opens it rather than failing.
    auto again = startup.create_key(scratch.path);
    ASSERT_TRUE(again.has_value());
    EXPECT_TRUE(startup.close_key(*again).has_value());
}

TEST(Registry, ALongValueAsksForAGreaterBuffer) {
    ScratchKey scratch("long");
    auto startup = platform::native_startup_ops();
    auto key = startup.create_key(scratch.path).value();
    // 1500 characters plus the NUL make 3002 bytes, more than the 2048-byte buffer below.
    std::string data = utf16_bytes(std::wstring(1500, L'p') + L'\0');
    ASSERT_TRUE(startup.set_value(key, "Long", platform::reg_sz, data).has_value());
    auto too_small = startup.query_value(key, "Long", 2048);
    ASSERT_FALSE(too_small.has_value());
    EXPECT_EQ(too_small.error().code, platform::registry_more_data);
    // The error reports the full size needed (3002), and a second query with that size reads the
    // whole value.
    EXPECT_EQ(too_small.error().needed_size, data.size());
    auto whole = startup.query_value(key, "Long", too_small.error().needed_size);
    ASSERT_TRUE(whole.has_value());
    EXPECT_EQ(whole->data, data);
    startup.close_key(key);
}

TEST(Registry, OtherValueTypesComeBackWithTheirType) {
    ScratchKey scratch("dword");
    auto startup = platform::native_startup_ops();
    auto key = startup.create_key(scratch.path).value();
    // 42 as a little-endian DWORD.
    std::string number("\x2A\0\0\0", 4);
    ASSERT_TRUE(startup.set_value(key, "Number", platform::reg_dword, number).has_value());
    auto value = startup.query_value(key, "Number", 2048).value();
    EXPECT_EQ(value.type, platform::reg_dword);
    EXPECT_EQ(value.data, number);
    startup.close_key(key);
}

TEST(Registry, ExecutablePathIsThisProgramAsText) {
    auto path = platform::native_startup_ops().executable_path();
    ASSERT_TRUE(path.has_value());
    EXPECT_EQ(*path,
              platform::windows::utf8_from_wide(platform::windows::executable_path()->native()));
    // The path is this test program itself, so its file name ends the path.
    EXPECT_TRUE(path->ends_with("\\platform_tests.exe")) << *path;
}

// The start-up entry commands end to end on a scratch Run key, with schtasks answered by a fake:
// Wine's own schtasks answers every query with 0 whatever exists.
class StartupEntry : public ::testing::Test {
  protected:
    ScratchKey scratch{"run"};
    testing_support::TempDir roaming;
    // The roaming data of this context lives in a temporary folder.
    core::Context context = testing_support::make_test_context(roaming.path);
    std::vector<std::vector<std::string>> schtasks_calls;
    // The exit code the fake gives to schtasks /Query. 1 reads as no task and 0 as a task present,
    // as the status checks below show.
    int query_exit_code = 1;

    void SetUp() override {
        context.ops.startup.run_key = scratch.path;
        // Every hidden tool run goes to this fake. Only schtasks is expected, and its arguments
        // are recorded. A /Query call gets query_exit_code, and any other call succeeds.
        context.ops.processes.run_hidden =
            [this](
                const std::string& tool, const std::vector<std::string>& arguments,
                const platform::ToolWait&) -> std::expected<platform::ProcessOutput, std::string> {
            EXPECT_EQ(tool, "schtasks");
            schtasks_calls.push_back(arguments);
            bool query = !arguments.empty() && arguments[0] == "/Query";
            platform::ProcessOutput output;
            output.exit_code = query ? query_exit_code : 0;
            return output;
        };
    }

    // Runs a command through the dispatcher. The last lambda runs each posted task at once, so the
    // answer is set before invoke_handler returns. If no answer arrives, the result is an error.
    core::CommandResult call(const std::string& name, Json arguments = Json::object()) {
        std::optional<core::CommandResult> answer;
        core::invoke_handler(
            context, {name, std::move(arguments)},
            [&](core::CommandResult result) { answer = std::move(result); },
            [](std::function<void()> task) { task(); });
        return answer.value_or(std::unexpected(std::string("no answer")));
    }

    // value() throws if the status command fails.
    Json status() { return call("get_autostart_status").value(); }

    // Writes a raw value through the system API, bypassing the operations under test, to set up
    // states such as a wrong value type.
    void put_value(const std::string& name, DWORD type, std::string_view data) {
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, wide_from_utf8(scratch.path).c_str(), 0,
                                  nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        RegSetValueExW(key, wide_from_utf8(name).c_str(), 0, type,
                       reinterpret_cast<const BYTE*>(data.data()), static_cast<DWORD>(data.size()));
        RegCloseKey(key);
    }
};

const Json disabled = {{"enabled", false}, {"method", "registry"}};
const Json by_registry = {{"enabled", true}, {"method", "registry"}};
const Json by_task = {{"enabled", true}, {"method", "task"}};

TEST_F(StartupEntry, TheRunValueIsWrittenReadAndRemoved) {
    // With no Run value and /Query answering 1, autostart is reported off under the registry
    // method.
    EXPECT_EQ(status(), disabled);
    ASSERT_EQ(call("set_autostart", {{"enabled", true}, {"method", "registry"}}).value(),
              Json(nullptr));
    // The stored command is the quoted executable path followed by --autostart, stored together
    // with its NUL.
    std::wstring expected =
        L"\"" + platform::windows::executable_path()->native() + L"\" --autostart" + L'\0';
    auto stored = scratch.read("CorvelDezuro");
    ASSERT_TRUE(stored.has_value());
    EXPECT_EQ(stored->first, static_cast<DWORD>(REG_SZ));
    EXPECT_EQ(stored->second, expected);
    EXPECT_EQ(status(), by_registry);

    ASSERT_EQ(call("set_autostart", {{"enabled", false}, {"method", "registry"}}).value(),
              Json(nullptr));
    EXPECT_FALSE(scratch.read("CorvelDezuro").has_value());
    EXPECT_EQ(status(), disabled);
}

TEST_F(StartupEntry, TheTaskReplacesEveryRunValue) {
    std::string legacy = utf16_bytes(std::wstring(L"old") + L'\0');
    // Values under the current name and two other names are prepared; choosing the task method
    // must delete those three and keep the unrelated one.
    put_value("CorvelDezuro", REG_SZ, legacy);
    put_value("ZenthraDezuroQX7VDR", REG_SZ, legacy);
    put_value("ZenthraDezuroTOVRIN", REG_SZ, legacy);
    put_value("Unrelated", REG_SZ, legacy);
    ASSERT_EQ(call("set_autostart", {{"enabled", true}, {"method", "task"}}).value(),
              Json(nullptr));
    EXPECT_FALSE(scratch.read("CorvelDezuro").has_value());
    EXPECT_FALSE(scratch.read("ZenthraDezuroQX7VDR").has_value());
    EXPECT_FALSE(scratch.read("ZenthraDezuroTOVRIN").has_value());
    EXPECT_TRUE(scratch.read("Unrelated").has_value());
    // Exactly one schtasks call is made: the task creation, whose last argument is the command to
    // start.
    ASSERT_EQ(schtasks_calls.size(), 1u);
    EXPECT_EQ(schtasks_calls[0].back(),
              "\"" + platform::native_startup_ops().executable_path().value() + "\" --autostart");

    // Once /Query answers 0, the task counts as present.
    query_exit_code = 0;
    EXPECT_EQ(status(), by_task);
}

TEST_F(StartupEntry, OnlyATextValueCounts) {
    // A DWORD under the expected name is no registry entry, so the status falls through to the
    // task query.
    put_value("CorvelDezuro", REG_DWORD, std::string("\1\0\0\0", 4));
    EXPECT_EQ(status(), disabled);
    query_exit_code = 0;
    EXPECT_EQ(status(), by_task);
    // An expandable text value counts as a registry entry, even though it is not REG_SZ and the
    // task query answers 1.
    put_value("CorvelDezuro", REG_EXPAND_SZ, utf16_bytes(std::wstring(L"%x%") + L'\0'));
    query_exit_code = 1;
    EXPECT_EQ(status(), by_registry);
}

TEST_F(StartupEntry, AValueLongerThanTheFirstBufferCounts) {
    // 3000 characters plus the NUL make 6002 bytes, beyond a 2048-byte first read, so the status
    // read must retry with the size it is told.
    put_value("CorvelDezuro", REG_SZ, utf16_bytes(std::wstring(3000, L'q') + L'\0'));
    EXPECT_EQ(status(), by_registry);
    // A Run value that is found answers the status without asking schtasks.
    EXPECT_TRUE(schtasks_calls.empty());
}

} // namespace
