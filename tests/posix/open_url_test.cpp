#include "platform/desktop.h"

#include "posix/scoped_env.h"
#include "standins/process_table.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <optional>
#include <sstream>
#include <thread>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

TEST(PosixOpenUrl, StartsXdgOpenWithTheAddress) {
    testing_support::TempDir folder;
    fs::path record = folder.path / "opened.txt";
    fs::path fake = folder.path / "xdg-open";
    std::ofstream(fake) << "#!/bin/sh\nprintf '%s|' \"$@\" > '" << record.string() << ".part'\n"
                        << "mv '" << record.string() << ".part' '" << record.string() << "'\n";
    fs::permissions(fake, fs::perms::owner_all);
    testing_support::ScopedEnv path("PATH", folder.path.string() + ":/usr/bin:/bin");

    auto opened = platform::native_desktop_ops().open_url("https://www.tovrin.example/a b/");
    ASSERT_TRUE(opened.has_value());
    // The address is handed over without waiting; wait here for the child to record it.
    for (int i = 0; i < 500 && !fs::exists(record); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    std::ifstream in(record);
    std::stringstream content;
    content << in.rdbuf();
    EXPECT_EQ(content.str(), "https://www.tovrin.example/a b/|");
}

TEST(PosixOpenUrl, AMissingHandlerIsAStartFailure) {
    testing_support::TempDir empty;
    testing_support::ScopedEnv path("PATH", empty.path.string());
    auto opened = platform::native_desktop_ops().open_url("https://www.tovrin.example/");
    ASSERT_FALSE(opened.has_value());
    EXPECT_EQ(opened.error(), ENOENT);
}

// The handler must not hold the web engine's sockets and shared memory, nor any other
// descriptor of the host beyond the standard three.
TEST(PosixOpenUrl, TheHandlerGetsOnlyTheStandardHandles) {
    int leak = ::open("/dev/null", O_RDONLY); // inheritable, as some libraries leave theirs
    ASSERT_GT(leak, 2);
    testing_support::TempDir folder;
    fs::create_symlink("/bin/sleep", folder.path / "xdg-open");
    testing_support::ScopedEnv path("PATH", folder.path.string());
    ASSERT_TRUE(platform::native_desktop_ops().open_url("60").has_value());
    ::close(leak);

    std::optional<standins::ProcessEntry> handler;
    for (int i = 0; i < 500 && !handler; ++i) {
        for (const auto& process : standins::running_processes()) {
            if (process.parent == ::getpid() && process.name == "xdg-open") {
                handler = process;
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_TRUE(handler.has_value());
    std::vector<std::string> descriptors;
    for (const auto& entry :
         fs::directory_iterator("/proc/" + std::to_string(handler->pid) + "/fd")) {
        descriptors.push_back(entry.path().filename().string());
    }
    ::kill(handler->pid, SIGKILL);
    std::ranges::sort(descriptors);
    EXPECT_EQ(descriptors, (std::vector<std::string>{"0", "1", "2"}));
}

} // namespace
