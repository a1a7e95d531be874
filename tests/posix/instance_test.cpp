/*
 * Tests the native instance ops: the private runtime folder made under XDG_RUNTIME_DIR, its
 * refusal of folders that others can open or that are links, and the check of the user on the
 * other end of a Unix socket. RuntimeDirOverride points the variable at a temporary folder for one
 * test, then on destruction puts back the old value or removes the variable.
 */
#include "platform/instance.h"

#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

struct RuntimeDirOverride {
    explicit RuntimeDirOverride(const std::filesystem::path& path) {
        if (const char* old = std::getenv("XDG_RUNTIME_DIR")) {
            saved = old;
        }
        ::setenv("XDG_RUNTIME_DIR", path.c_str(), 1);
    }
    ~RuntimeDirOverride() {
        if (saved) {
            ::setenv("XDG_RUNTIME_DIR", saved->c_str(), 1);
        } else {
            ::unsetenv("XDG_RUNTIME_DIR");
        }
    }
    // Empty when the variable was unset, which tells the destructor to unset it instead of
    // restoring it.
    std::optional<std::string> saved;
};

TEST(PosixInstance, PrivateFolderIsCreatedForTheUserOnly) {
    testing_support::TempDir runtime;
    RuntimeDirOverride override_runtime(runtime.path);
    auto ops = platform::native_instance_ops();
    auto folder = ops.private_runtime_dir("com.example.app");
    ASSERT_TRUE(folder) << folder.error();
    EXPECT_EQ(folder->parent_path(), runtime.path);
    struct stat info {};
    ASSERT_EQ(::stat(folder->c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    // Asking again finds the same folder.
    EXPECT_EQ(ops.private_runtime_dir("com.example.app").value(), *folder);
}

TEST(PosixInstance, AFolderOpenToOthersOrALinkIsRefused) {
    testing_support::TempDir runtime;
    RuntimeDirOverride override_runtime(runtime.path);
    auto ops = platform::native_instance_ops();
    // The folder for the name "open" is expected at open-<uid>, so a folder made there beforehand
    // with mode 0755 must be refused and not reused.
    auto name = "open-" + std::to_string(::getuid());
    std::filesystem::create_directory(runtime.path / name);
    ::chmod((runtime.path / name).c_str(), 0755);
    EXPECT_FALSE(ops.private_runtime_dir("open"));

    std::filesystem::create_directory(runtime.path / "elsewhere");
    ::chmod((runtime.path / "elsewhere").c_str(), 0700);
    // A link named as the folder would be, even to a folder with mode 0700, must still be refused.
    std::filesystem::create_directory_symlink(
        runtime.path / "elsewhere", runtime.path / ("linked-" + std::to_string(::getuid())));
    EXPECT_FALSE(ops.private_runtime_dir("linked"));
}

TEST(PosixInstance, PeerOfAConnectedPairIsTheCurrentUser) {
    int pair[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
    auto ops = platform::native_instance_ops();
    EXPECT_TRUE(ops.peer_is_current_user(pair[0]));
    ::close(pair[0]);
    ::close(pair[1]);
    // -1 names no socket, so the check answers false instead of failing.
    EXPECT_FALSE(ops.peer_is_current_user(-1));
}

} // namespace
