#include "platform/platform.h"

#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>

namespace {

namespace fs = std::filesystem;

TEST(PosixSystem, ErrorTextCarriesTheCode) {
    auto ops = platform::native_system_ops();
    EXPECT_EQ(ops.error_text(ENOENT), "No such file or directory (os error 2)");
    EXPECT_TRUE(ops.error_text(99999).ends_with(" (os error 99999)"));
}

TEST(PosixSystem, RoamingFolderFollowsXdgDataHome) {
    auto ops = platform::native_system_ops();
    const char* saved = std::getenv("XDG_DATA_HOME");
    std::string saved_value = saved ? saved : "";
    setenv("XDG_DATA_HOME", "/srv/data-home", 1);
    EXPECT_EQ(ops.roaming_data_dir().value(), fs::path("/srv/data-home"));
    setenv("XDG_DATA_HOME", "relative/ignored", 1);
    setenv("HOME", "/home/someone", 1);
    EXPECT_EQ(ops.roaming_data_dir().value(), fs::path("/home/someone/.local/share"));
    if (saved) {
        setenv("XDG_DATA_HOME", saved_value.c_str(), 1);
    } else {
        unsetenv("XDG_DATA_HOME");
    }
}

TEST(PosixFiles, AtomicWriteReplacesTheWholeFile) {
    testing_support::TempDir folder;
    auto files = platform::native_file_ops();
    fs::path target = folder.path / "profiles.json";
    std::ofstream(target) << "an older, longer content";
    ASSERT_TRUE(files.write_file_atomically(target, "new").has_value());
    EXPECT_EQ(files.read_file(target).value(), "new");
    int entries = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(folder.path)) {
        ++entries;
    }
    EXPECT_EQ(entries, 1);
}

TEST(PosixFiles, AtomicWriteIntoAMissingFolderFailsWithoutCreatingIt) {
    testing_support::TempDir folder;
    auto files = platform::native_file_ops();
    auto result = files.write_file_atomically(folder.path / "missing" / "x.json", "[]");
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error(), ENOENT);
    EXPECT_FALSE(fs::exists(folder.path / "missing"));
}

TEST(PosixFiles, AppendCreatesAndExtends) {
    testing_support::TempDir folder;
    auto files = platform::native_file_ops();
    fs::path log = folder.path / "launch-log.txt";
    ASSERT_TRUE(files.append_to_file(log, "a\n").has_value());
    ASSERT_TRUE(files.append_to_file(log, "b\n").has_value());
    EXPECT_EQ(files.read_file(log).value(), "a\nb\n");
    EXPECT_EQ(files.attributes(log).value().size, 4u);
    auto into_folder = files.append_to_file(folder.path, "x");
    ASSERT_FALSE(into_folder.has_value());
    EXPECT_EQ(into_folder.error().stage, platform::AppendError::Stage::open);
}

} // namespace
