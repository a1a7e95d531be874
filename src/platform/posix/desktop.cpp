#include "platform/desktop.h"

#include <cerrno>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace platform {
namespace {

// The desktop's handler for addresses is started like a program the user runs: it inherits the
// host's standard handles and environment and is not waited for. A thread of its own collects
// its exit so that no finished child is left behind as a zombie.
std::expected<void, OsCode> open_url(const std::string& url) {
    std::string program = "xdg-open";
    std::string address = url;
    char* argv[] = {program.data(), address.data(), nullptr};
    // Only the standard handles: the web engine's sockets and shared memory stay with the host.
    posix_spawn_file_actions_t actions{};
    if (int code = posix_spawn_file_actions_init(&actions); code != 0) {
        return std::unexpected(code);
    }
    int started = posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
    pid_t pid = 0;
    if (started == 0) {
        started = ::posix_spawnp(&pid, program.c_str(), &actions, nullptr, argv, environ);
    }
    posix_spawn_file_actions_destroy(&actions);
    if (started != 0) {
        return std::unexpected(started);
    }
    std::thread([pid] {
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
    return {};
}

} // namespace

DesktopOps native_desktop_ops() {
    DesktopOps ops;
    ops.open_url = open_url;
    return ops;
}

} // namespace platform
