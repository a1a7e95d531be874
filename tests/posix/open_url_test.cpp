#include "platform/desktop.h"

#include "posix/scoped_env.h"
#include "standins/process_table.h"
#include "support/eventually.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <sstream>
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
    ASSERT_TRUE(testing_support::eventually([&] { return fs::exists(record); }));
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
// descriptor of the host beyond the standard three. It lists its own descriptors: seen from
// outside, a program that has just started may still hold a library or locale file open.
TEST(PosixOpenUrl, TheHandlerGetsOnlyTheStandardHandles) {
    int leak = ::open("/dev/null", O_RDONLY); // inheritable, as some libraries leave theirs
    ASSERT_GT(leak, 2);
    testing_support::TempDir folder;
    fs::create_symlink(CORVEL_DESCRIPTOR_REPORT, folder.path / "xdg-open");
    testing_support::ScopedEnv path("PATH", folder.path.string());
    fs::path report = folder.path / "descriptors";
    auto opened = platform::native_desktop_ops().open_url(report.string());
    ::close(leak);
    ASSERT_TRUE(opened.has_value());

    bool reported = testing_support::eventually([&] { return fs::exists(report); });
    for (const auto& process : standins::running_processes()) {
        if (process.parent == ::getpid() && process.name == "xdg-open") {
            ::kill(process.pid, SIGKILL);
        }
    }
    ASSERT_TRUE(reported);
    std::ifstream in(report);
    std::stringstream content;
    content << in.rdbuf();
    EXPECT_EQ(content.str(), "0\n1\n2\n");
}

} // namespace
