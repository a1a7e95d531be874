#include "platform/desktop.h"

#include "posix/scoped_env.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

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

} // namespace
