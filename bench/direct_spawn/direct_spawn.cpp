// The least it takes to start a program: posix_spawn in a session of its own with its standard
// streams on /dev/null, timed from the call until it returns (the program is then executing).
//
//   direct-spawn COUNT PROGRAM [ARGUMENT...]   prints one time per line, in milliseconds
//
// Each program is ended and waited for before the next start.

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: direct-spawn COUNT PROGRAM [ARGUMENT...]\n");
        return 2;
    }
    const int count = std::atoi(argv[1]);
    char** program = argv + 2;

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    for (int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
        posix_spawn_file_actions_addopen(&actions, fd, "/dev/null",
                                         fd == STDIN_FILENO ? O_RDONLY : O_WRONLY, 0);
    }
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);

    int status = 0;
    for (int i = 0; i < count; ++i) {
        pid_t child = 0;
        const auto started = std::chrono::steady_clock::now();
        const int code = posix_spawn(&child, program[0], &actions, &attributes, program, environ);
        const std::chrono::duration<double, std::milli> took =
            std::chrono::steady_clock::now() - started;
        if (code != 0) {
            std::fprintf(stderr, "direct-spawn: cannot start %s (error %d)\n", program[0], code);
            status = 1;
            break;
        }
        std::printf("%.3f\n", took.count());
        kill(child, SIGKILL);
        waitpid(child, nullptr, 0);
    }
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    return status;
}
