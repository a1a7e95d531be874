// A pipe or a device where the application expects one of its own files (the saved state, a copy
// of it, the launch log): every way the file operations open such a file refuses it at once, and
// leaves it as it is.
#include "platform/platform.h"

#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <functional>
#include <future>
#include <optional>
#include <pthread.h>
#include <string>
#include <sys/stat.h>
#include <type_traits>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using platform::OsCode;

struct Access {
    std::string name;
    // The operation's error, or nothing when it succeeded.
    std::function<std::optional<OsCode>(const platform::FileOps&, const fs::path&)> open;
};

template <typename Result> std::optional<OsCode> error_of(const Result& result) {
    if (result) {
        return std::nullopt;
    }
    if constexpr (std::is_same_v<typename Result::error_type, platform::AppendError>) {
        return result.error().code;
    } else {
        return result.error();
    }
}

const std::vector<Access>& accesses() {
    static const std::vector<Access> all = {
        {"read",
         [](const auto& files, const fs::path& path) { return error_of(files.read_file(path)); }},
        {"append",
         [](const auto& files, const fs::path& path) {
             return error_of(files.append_to_file(path, "[x] entry\n"));
         }},
        {"empty",
         [](const auto& files, const fs::path& path) { return error_of(files.empty_file(path)); }},
        {"replace",
         [](const auto& files, const fs::path& path) {
             return error_of(files.write_file_atomically(path, "{}"));
         }},
    };
    return all;
}

// Runs an access that must not wait on the pipe. Should it wait after all, the pipe gets a peer
// and loses it again, which ends any open, read or write held on it, so the test reports the
// fault instead of hanging.
std::optional<OsCode> without_waiting_on(const fs::path& pipe,
                                         const std::function<std::optional<OsCode>()>& access) {
    auto done = std::async(std::launch::async, access);
    if (done.wait_for(std::chrono::seconds(60)) != std::future_status::ready) {
        ADD_FAILURE() << "the access waited on the pipe";
        std::signal(SIGPIPE, SIG_IGN);
        ::close(::open(pipe.c_str(), O_RDWR | O_NONBLOCK));
    }
    return done.get();
}

bool is_pipe(const fs::path& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0 && S_ISFIFO(info.st_mode);
}

class SpecialFiles : public ::testing::TestWithParam<Access> {
  protected:
    testing_support::TempDir folder;
    platform::FileOps files = platform::native_file_ops();
    fs::path pipe = folder.path / "profiles.json";

    void SetUp() override { ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0); }
};

TEST_P(SpecialFiles, APipeWithNobodyAtTheOtherEndIsRefusedAtOnce) {
    auto refused = without_waiting_on(pipe, [&] { return GetParam().open(files, pipe); });
    EXPECT_EQ(refused, platform::not_a_regular_file);
    EXPECT_TRUE(is_pipe(pipe));
    EXPECT_EQ(std::distance(fs::directory_iterator(folder.path), fs::directory_iterator()), 1);
}

TEST_P(SpecialFiles, APipeReachedThroughALinkIsRefusedAndTheLinkStays) {
    const fs::path link = folder.path / "launch-log.txt";
    fs::create_symlink(pipe, link);
    auto refused = without_waiting_on(pipe, [&] { return GetParam().open(files, link); });
    EXPECT_EQ(refused, platform::not_a_regular_file);
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_TRUE(is_pipe(pipe));
}

// With a reader at the other end nothing would wait, but the pipe is still no file of the
// application's: nothing reaches the reader.
TEST_P(SpecialFiles, APipeWithAReaderIsRefusedAndGivesItNothing) {
    int reader = ::open(pipe.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    auto refused = without_waiting_on(pipe, [&] { return GetParam().open(files, pipe); });
    EXPECT_EQ(refused, platform::not_a_regular_file);
    char byte = 0;
    EXPECT_LE(::read(reader, &byte, 1), 0);
    ::close(reader);
}

// A device is no file of bytes either; one reached through a link stands for any the user might
// point the log or the state at.
TEST_P(SpecialFiles, ADeviceIsRefused) {
    const fs::path link = folder.path / "to-null";
    fs::create_symlink("/dev/null", link);
    EXPECT_EQ(GetParam().open(files, link), platform::not_a_regular_file);
    EXPECT_TRUE(fs::is_symlink(link));
}

TEST_P(SpecialFiles, APlainFileIsTakenAsItIs) {
    const fs::path plain = folder.path / "plain.txt";
    ASSERT_TRUE(files.write_file_atomically(plain, "x").has_value());
    EXPECT_EQ(GetParam().open(files, plain), std::nullopt);
}

// A file server may hold a lease on a plain file, which the system breaks within a bound of its
// own: a read of the file waits for it, as any program's would, rather than fail at once.
TEST(PosixFiles, APlainFileUnderALeaseIsReadOnceTheLeaseIsGivenUp) {
    testing_support::TempDir folder;
    const fs::path file = folder.path / "profiles.json";
    // The notice that the lease is wanted comes as a signal, taken here; the reading thread
    // inherits the mask, so the signal waits for this one.
    sigset_t notice;
    sigemptyset(&notice);
    sigaddset(&notice, SIGIO);
    sigset_t before;
    ASSERT_EQ(::pthread_sigmask(SIG_BLOCK, &notice, &before), 0);
    int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    if (::fcntl(fd, F_SETLEASE, F_WRLCK) != 0) {
        ::close(fd);
        ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
        GTEST_SKIP() << "this file system takes no lease";
    }
    auto read =
        std::async(std::launch::async, [&] { return platform::native_file_ops().read_file(file); });
    int arrived = 0;
    ASSERT_EQ(::sigwait(&notice, &arrived), 0);
    ASSERT_EQ(::write(fd, "{}", 2), 2);
    ::fcntl(fd, F_SETLEASE, F_UNLCK);
    ::close(fd);
    auto bytes = read.get();
    ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
    ASSERT_TRUE(bytes.has_value()) << bytes.error();
    EXPECT_EQ(*bytes, "{}");
}

INSTANTIATE_TEST_SUITE_P(PosixFiles, SpecialFiles, ::testing::ValuesIn(accesses()),
                         [](const ::testing::TestParamInfo<Access>& info) {
                             return info.param.name;
                         });

} // namespace
