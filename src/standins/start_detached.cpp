/*
 * Turns a parsed Start-Process call into a posix_spawn. It checks the path and working folder
 * first and answers with PowerShell's texts, builds argv from the call's strings, and sets up the
 * spawn so the child starts detached. Spawn owns the two posix_spawn objects for the one call, and
 * every failure returns before the spawn or in place of it.
 */
#include "standins/start_detached.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <spawn.h>
#include <sys/stat.h>
#include <unistd.h>

extern char** environ;

namespace standins {
namespace {

namespace fs = std::filesystem;

// ENOENT gets the Windows wording for a missing file; any other code gets the system's own text.
std::string cannot_run(int code) {
    if (code == ENOENT) {
        return "Start-Process : This command cannot be run due to the error: The system cannot "
               "find the file specified.";
    }
    return "Start-Process : This command cannot be run due to the error: " +
           std::string(std::strerror(code)) + ".";
}

bool is_directory(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Copying is deleted so each object is destroyed exactly once, by the destructor, on every return
// path after the spawn is set up.
struct Spawn {
    posix_spawn_file_actions_t actions{};
    posix_spawnattr_t attributes{};
    Spawn() {
        posix_spawn_file_actions_init(&actions);
        posix_spawnattr_init(&attributes);
    }
    ~Spawn() {
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attributes);
    }
    Spawn(const Spawn&) = delete;
    Spawn& operator=(const Spawn&) = delete;
};

} // namespace

std::expected<pid_t, std::string> start_detached(const StartProcessCall& call) {
    if (call.file_path.empty()) {
        return std::unexpected(std::string(
            "Start-Process : Cannot validate argument on parameter 'FilePath'. The argument is "
            "null or empty. Provide an argument that is not null or empty, and then try the "
            "command again."));
    }
    if (call.working_directory && !is_directory(*call.working_directory)) {
        return std::unexpected("Start-Process : This command cannot be run because the working "
                               "directory \"" +
                               *call.working_directory + "\" does not exist.");
    }
    // A path with a folder is relative to the stand-in's own folder, as in PowerShell, not to
    // the program's working folder; a bare name is looked for along PATH.
    std::string program = call.file_path;
    bool bare_name = program.find('/') == std::string::npos;
    if (!bare_name) {
        std::error_code error;
        program = fs::absolute(program, error).string();
        if (error || !fs::exists(program, error)) {
            return std::unexpected(cannot_run(ENOENT));
        }
    }

    std::vector<char*> argv;
    // argv[0] is the path as the call gave it, not the absolute one; the pointers borrow the
    // call's strings, which outlive the spawn.
    argv.push_back(const_cast<char*>(call.file_path.c_str()));
    for (const auto& argument : call.arguments) {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);

    Spawn spawn;
    for (int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
        posix_spawn_file_actions_addopen(&spawn.actions, fd, "/dev/null",
                                         fd == STDIN_FILENO ? O_RDONLY : O_WRONLY, 0);
    }
    // The program gets the three standard handles and nothing else of whoever started it.
    posix_spawn_file_actions_addclosefrom_np(&spawn.actions, STDERR_FILENO + 1);
    if (call.working_directory) {
        posix_spawn_file_actions_addchdir_np(&spawn.actions, call.working_directory->c_str());
    }
    sigset_t all, none;
    sigfillset(&all);
    sigemptyset(&none);
    posix_spawnattr_setsigdefault(&spawn.attributes, &all);
    posix_spawnattr_setsigmask(&spawn.attributes, &none);
    posix_spawnattr_setflags(&spawn.attributes,
                             POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

    pid_t child = 0;
    int code = bare_name ? posix_spawnp(&child, program.c_str(), &spawn.actions, &spawn.attributes,
                                        argv.data(), environ)
                         : posix_spawn(&child, program.c_str(), &spawn.actions, &spawn.attributes,
                                       argv.data(), environ);
    // posix_spawn gives the error number as its result rather than through errno.
    if (code != 0) {
        return std::unexpected(cannot_run(code));
    }
    return child;
}

} // namespace standins
