// A program the end-to-end tests start to make the application's next read of a file as slow as
// they like, as a slow disk would: it makes the file, empty, and holds a lease on it, so that an
// open by another program waits until it lets go. It says "held" once the lease is taken and
// "begun" once an open is waiting; then the bytes on its input, up to its end, become the file's
// and the lease goes, so the waiting read finds them, as every later one does.

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <string_view>

namespace {

bool write_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FILE\n", argv[0]);
        return 64;
    }
    // A test that ends without letting go leaves no holder behind.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    // The system says that an open waits for the lease with a signal, taken here when it comes.
    sigset_t notice;
    sigemptyset(&notice);
    sigaddset(&notice, SIGIO);
    sigprocmask(SIG_BLOCK, &notice, nullptr);
    int fd = ::open(argv[1], O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0 || ::fcntl(fd, F_SETLEASE, F_WRLCK) != 0) {
        std::perror(argv[1]);
        return 65;
    }
    write_all(STDOUT_FILENO, "held\n");
    int arrived = 0;
    sigwait(&notice, &arrived);
    write_all(STDOUT_FILENO, "begun\n");
    std::string bytes;
    char buffer[65536];
    for (ssize_t count; (count = ::read(STDIN_FILENO, buffer, sizeof buffer)) > 0;) {
        bytes.append(buffer, static_cast<std::size_t>(count));
    }
    if (!write_all(fd, bytes)) {
        std::perror(argv[1]);
        return 66;
    }
    ::fcntl(fd, F_SETLEASE, F_UNLCK);
    ::close(fd);
    return 0;
}
