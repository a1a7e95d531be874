#include "platform/system.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <malloc.h>
#include <pwd.h>
#include <thread>
#include <unistd.h>

namespace platform {
namespace {

std::string error_text(OsCode code) {
    if (code == not_a_regular_file) {
        return "not a regular file";
    }
    char buffer[256];
    // The GNU strerror_r may return a static string instead of filling the buffer.
    const char* message = strerror_r(code, buffer, sizeof buffer);
    return std::string(message) + " (os error " + std::to_string(code) + ")";
}

std::tm local_time_now() {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return local;
}

std::expected<std::filesystem::path, std::string> home_dir() {
    if (const char* home = std::getenv("HOME"); home && *home) {
        return std::filesystem::path(home);
    }
    if (const passwd* entry = getpwuid(getuid()); entry && entry->pw_dir && *entry->pw_dir) {
        return std::filesystem::path(entry->pw_dir);
    }
    return std::unexpected(std::string("unknown path"));
}

// The roaming folder's counterpart on a freedesktop system: $XDG_DATA_HOME, else ~/.local/share.
std::expected<std::filesystem::path, std::string> roaming_data_dir() {
    if (const char* data = std::getenv("XDG_DATA_HOME"); data && *data && data[0] == '/') {
        return std::filesystem::path(data);
    }
    auto home = home_dir();
    if (!home) {
        return std::unexpected(home.error());
    }
    return *home / ".local" / "share";
}

int end_request_pipe[2] = {-1, -1};

void note_end_request(int) {
    const int saved = errno;
    const char byte = 1;
    // Nothing to do when the pipe is full: the shell is told already.
    [[maybe_unused]] auto written = ::write(end_request_pipe[1], &byte, 1);
    errno = saved;
}

// SIGTERM from a session's end or a service manager, SIGINT from a terminal, SIGHUP when the
// terminal goes. SA_RESETHAND: a second signal of the same kind ends the process at once.
int watch_end_requests() {
    static const int read_end = [] {
        if (::pipe2(end_request_pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
            return -1;
        }
        struct sigaction action = {};
        action.sa_handler = note_end_request;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART | SA_RESETHAND;
        for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
            ::sigaction(signal, &action, nullptr);
        }
        return end_request_pipe[0];
    }();
    return read_end;
}

} // namespace

SystemOps native_system_ops() {
    return SystemOps{
        .error_text = error_text,
        .local_time_now = local_time_now,
        .sleep = [](std::chrono::milliseconds duration) { std::this_thread::sleep_for(duration); },
        .roaming_data_dir = roaming_data_dir,
        .watch_end_requests = watch_end_requests,
        .release_freed_memory = [] { ::malloc_trim(0); },
    };
}

} // namespace platform
