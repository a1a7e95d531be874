/*
 * Checks the native instance operations against real Windows objects. private_runtime_dir must
 * create the per-user runtime folder under the user's local data folder, reuse it on a second
 * call, and refuse a plain file in its place. peer_is_current_user must accept the far end of a
 * named pipe opened by the same user, and reject a plain file handle and an invalid handle. Folder
 * and pipe names carry the process id, so test runs side by side do not meet.
 */
#include "platform/instance.h"

#include "platform/windows/wide_text.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <fstream>

namespace {

namespace fs = std::filesystem;

TEST(Instance, TheRuntimeFolderIsMadeInTheUsersLocalData) {
    std::string name = "corvel-instance-test-" + std::to_string(GetCurrentProcessId());
    auto ops = platform::native_instance_ops();
    auto folder = ops.private_runtime_dir(name);
    ASSERT_TRUE(folder.has_value()) << folder.error();
    EXPECT_TRUE(fs::is_directory(*folder));
    EXPECT_EQ(folder->filename(), fs::path(name));
    // The folder must sit directly in the user's Local data folder, not deeper.
    EXPECT_EQ(folder->parent_path().filename(), fs::path(L"Local"));
    // A second call with the same name returns the same path: an existing folder is reused, not an
    // error.
    EXPECT_EQ(ops.private_runtime_dir(name).value(), *folder);
    fs::remove(*folder);

    // Something else under that name is refused, not used.
    std::ofstream(*folder) << "not a folder";
    auto refused = ops.private_runtime_dir(name);
    // The file is removed before the assertions, because a failed ASSERT returns at once and would
    // leave it behind.
    fs::remove(*folder);
    ASSERT_FALSE(refused.has_value());
    EXPECT_TRUE(refused.error().ends_with(" is not a folder of the current user"))
        << refused.error();
}

TEST(Instance, APipeClientOfTheSameUserIsAccepted) {
    std::wstring name =
        L"\\\\.\\pipe\\corvel-instance-test-" + std::to_wstring(GetCurrentProcessId());
    HANDLE server = CreateNamedPipeW(name.c_str(), PIPE_ACCESS_DUPLEX, PIPE_TYPE_BYTE | PIPE_WAIT,
                                     1, 4096, 4096, 0, nullptr);
    ASSERT_NE(server, INVALID_HANDLE_VALUE);
    HANDLE client = CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(client, INVALID_HANDLE_VALUE);
    ConnectNamedPipe(server, nullptr); // already connected: ERROR_PIPE_CONNECTED
    auto ops = platform::native_instance_ops();
    // The handle travels as an integer, so the pipe HANDLE is cast. Both ends belong to this
    // process, hence to the same user.
    EXPECT_TRUE(ops.peer_is_current_user(reinterpret_cast<std::intptr_t>(server)));
    CloseHandle(client);
    CloseHandle(server);
}

TEST(Instance, AHandleThatIsNoPipeHasNoPeer) {
    testing_support::TempDir folder;
    fs::path path = folder.path / "plain.txt";
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    auto ops = platform::native_instance_ops();
    EXPECT_FALSE(ops.peer_is_current_user(reinterpret_cast<std::intptr_t>(file)));
    CloseHandle(file);
    // INVALID_HANDLE_VALUE must also give a plain false.
    EXPECT_FALSE(ops.peer_is_current_user(reinterpret_cast<std::intptr_t>(INVALID_HANDLE_VALUE)));
}

} // namespace
