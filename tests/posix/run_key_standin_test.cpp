#include "platform/startup.h"

#include "posix/scoped_env.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fstream>
#include <sstream>

namespace {

namespace fs = std::filesystem;
using platform::registry_more_data;
using platform::registry_not_found;

class RunKeyStandin : public ::testing::Test {
  protected:
    testing_support::TempDir config;
    testing_support::ScopedEnv xdg{"XDG_CONFIG_HOME", config.path.string()};
    platform::StartupOps ops = platform::native_startup_ops();
    fs::path store = config.path / "corvel-dezuro-standins" / "run-key.json";

    // Creates or opens the Run key for writing; value() makes a failed create throw, which fails
    // the test.
    platform::RegistryKey create() { return ops.create_key(ops.run_key).value(); }
};

TEST_F(RunKeyStandin, AValueWrittenThroughOneKeyIsReadThroughAnother) {
    // Eight bytes with NUL characters inside, so the test shows the data is kept by its length and
    // not cut at the first zero.
    std::string data("\"\0/\0x\0\0\0", 8);
    auto writer = create();
    ASSERT_TRUE(ops.set_value(writer, "CorvelDezuro", platform::reg_sz, data).has_value());
    ASSERT_TRUE(ops.close_key(writer).has_value());

    auto reader = ops.open_key_for_reading(ops.run_key).value();
    auto value = ops.query_value(reader, "CorvelDezuro", 2048);
    ASSERT_TRUE(value.has_value());
    EXPECT_EQ(value->type, platform::reg_sz);
    EXPECT_EQ(value->data, data);
    EXPECT_TRUE(ops.close_key(reader).has_value());
    EXPECT_TRUE(fs::is_regular_file(store));
}

TEST_F(RunKeyStandin, OpeningForReadingNeverCreatesTheKey) {
    auto missing = ops.open_key_for_reading(ops.run_key);
    ASSERT_FALSE(missing.has_value());
    EXPECT_EQ(missing.error(), registry_not_found);
    EXPECT_FALSE(fs::exists(store));

    auto key = create();
    ASSERT_TRUE(ops.close_key(key).has_value());
    EXPECT_TRUE(ops.open_key_for_reading(ops.run_key).has_value());
}

TEST_F(RunKeyStandin, ASmallBufferAnswersMoreDataWithTheNeededSize) {
    auto key = create();
    std::string long_data(3000, 'a');
    ASSERT_TRUE(ops.set_value(key, "CorvelDezuro", platform::reg_sz, long_data).has_value());
    // With a 2048-byte buffer and 3000 bytes stored, the query fails with the more-data code and
    // gives 3000 as the size needed; a second query with that size succeeds.
    auto small = ops.query_value(key, "CorvelDezuro", 2048);
    ASSERT_FALSE(small.has_value());
    EXPECT_EQ(small.error().code, registry_more_data);
    EXPECT_EQ(small.error().needed_size, 3000u);
    EXPECT_EQ(ops.query_value(key, "CorvelDezuro", 3000).value().data, long_data);
}

TEST_F(RunKeyStandin, NamesIgnoreLetterCaseAndSettingReplaces) {
    auto key = create();
    ASSERT_TRUE(ops.set_value(key, "CorvelDezuro", platform::reg_sz, "old").has_value());
    // The second set uses another letter case and another type, and the value it replaces takes
    // both its type and its data.
    ASSERT_TRUE(ops.set_value(key, "corveldezuro", platform::reg_dword, "new!").has_value());
    auto value = ops.query_value(key, "CORVELDEZURO", 16).value();
    EXPECT_EQ(value.type, platform::reg_dword);
    EXPECT_EQ(value.data, "new!");
}

TEST_F(RunKeyStandin, DeletingRemovesOnlyTheNamedValue) {
    auto key = create();
    ASSERT_TRUE(ops.set_value(key, "A", platform::reg_sz, "1").has_value());
    ASSERT_TRUE(ops.set_value(key, "B", platform::reg_sz, "2").has_value());
    ASSERT_TRUE(ops.delete_value(key, "A").has_value());
    EXPECT_EQ(ops.query_value(key, "A", 16).error().code, registry_not_found);
    EXPECT_EQ(ops.query_value(key, "B", 16).value().data, "2");
    EXPECT_EQ(ops.delete_value(key, "A").error(), registry_not_found);
}

TEST_F(RunKeyStandin, AKeyOpenedForReadingRefusesChanges) {
    ASSERT_TRUE(ops.close_key(create()).has_value());
    auto reader = ops.open_key_for_reading(ops.run_key).value();
    EXPECT_EQ(ops.set_value(reader, "X", platform::reg_sz, "1").error(), EACCES);
    EXPECT_EQ(ops.delete_value(reader, "X").error(), EACCES);
}

TEST_F(RunKeyStandin, AClosedKeyCannotBeUsed) {
    auto key = create();
    ASSERT_TRUE(ops.close_key(key).has_value());
    EXPECT_EQ(ops.close_key(key).error(), EBADF);
    EXPECT_EQ(ops.set_value(key, "X", platform::reg_sz, "1").error(), EBADF);
}

TEST_F(RunKeyStandin, KeysAreKeptApart) {
    auto run = create();
    auto scratch = ops.create_key("Software\\CorvelDezuroTests\\Scratch").value();
    ASSERT_TRUE(ops.set_value(scratch, "CorvelDezuro", platform::reg_sz, "x").has_value());
    EXPECT_EQ(ops.query_value(run, "CorvelDezuro", 16).error().code, registry_not_found);
}

TEST_F(RunKeyStandin, AnUnreadableStoreIsAnError) {
    fs::create_directories(store.parent_path());
    std::ofstream(store) << "{ not json";
    // A store that is not JSON makes opening fail with EIO, and the read that follows shows the
    // file is left as it was and not overwritten.
    EXPECT_EQ(ops.create_key(ops.run_key).error(), EIO);
    std::ifstream in(store);
    std::stringstream content;
    content << in.rdbuf();
    EXPECT_EQ(content.str(), "{ not json");
}

TEST(PosixStartup, ExecutablePathIsThisProgram) {
    auto path = platform::native_startup_ops().executable_path();
    ASSERT_TRUE(path.has_value());
    // canonical resolves the link, so both sides are full paths without symlinks.
    EXPECT_EQ(fs::path(*path), fs::canonical("/proc/self/exe"));
}

} // namespace
