#include "platform/processes.h"

#include "platform/system.h"
#include "platform/tool_watch.h"

#include "text/utf8.h"

#include <array>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <optional>
#include <poll.h>
#include <spawn.h>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace platform {
namespace {

namespace fs = std::filesystem;

constexpr const char* not_found = "program not found";
constexpr const char* nul_found = "nul byte found in provided data";

bool is_executable_file(const fs::path& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
           ::access(path.c_str(), X_OK) == 0;
}

std::optional<fs::path> host_folder() {
    std::error_code error;
    fs::path self = fs::read_symlink("/proc/self/exe", error);
    if (error) {
        return std::nullopt;
    }
    return self.parent_path();
}

// The tool's full path: a name with a folder is taken as it is; a bare name is looked for in the
// host's own folder first, where the stand-ins are installed, then along PATH.
std::optional<fs::path> find_tool(const std::string& tool) {
    if (tool.empty()) {
        return std::nullopt;
    }
    if (tool.find('/') != std::string::npos) {
        return is_executable_file(tool) ? std::optional<fs::path>(tool) : std::nullopt;
    }
    if (auto folder = host_folder(); folder && is_executable_file(*folder / tool)) {
        return *folder / tool;
    }
    const char* path = std::getenv("PATH");
    std::string_view folders = path ? path : "";
    while (true) {
        std::size_t end = folders.find(':');
        std::string_view folder = folders.substr(0, end);
        // An empty entry means the current folder, as for the shell.
        fs::path candidate = (folder.empty() ? fs::path(".") : fs::path(folder)) / tool;
        if (is_executable_file(candidate)) {
            return candidate;
        }
        if (end == std::string_view::npos) {
            return std::nullopt;
        }
        folders.remove_prefix(end + 1);
    }
}

struct Pipe {
    int read = -1;
    int write = -1;
};

void close_fd(int& fd) {
    if (fd >= 0) {
        ::close(fd);
        fd = -1;
    }
}

std::expected<Pipe, int> open_pipe() {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) {
        return std::unexpected(errno);
    }
    return Pipe{fds[0], fds[1]};
}

// Everything the spawn needs, released on every path out.
struct SpawnSetup {
    Pipe out, err;
    posix_spawn_file_actions_t actions{};
    posix_spawnattr_t attributes{};
    bool actions_ready = false;
    bool attributes_ready = false;

    ~SpawnSetup() {
        close_fd(out.read);
        close_fd(out.write);
        close_fd(err.read);
        close_fd(err.write);
        if (actions_ready) {
            posix_spawn_file_actions_destroy(&actions);
        }
        if (attributes_ready) {
            posix_spawnattr_destroy(&attributes);
        }
    }
};

int prepare(SpawnSetup& setup, bool own_group) {
    for (Pipe* pipe : {&setup.out, &setup.err}) {
        auto opened = open_pipe();
        if (!opened) {
            return opened.error();
        }
        *pipe = *opened;
    }
    if (int code = posix_spawn_file_actions_init(&setup.actions); code != 0) {
        return code;
    }
    setup.actions_ready = true;
    if (int code = posix_spawnattr_init(&setup.attributes); code != 0) {
        return code;
    }
    setup.attributes_ready = true;
    posix_spawn_file_actions_t* actions = &setup.actions;
    if (int code =
            posix_spawn_file_actions_addopen(actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
        code != 0) {
        return code;
    }
    // dup2 onto the standard descriptors clears their close-on-exec flag; every other pipe end
    // closes on exec by itself.
    if (int code = posix_spawn_file_actions_adddup2(actions, setup.out.write, STDOUT_FILENO);
        code != 0) {
        return code;
    }
    if (int code = posix_spawn_file_actions_adddup2(actions, setup.err.write, STDERR_FILENO);
        code != 0) {
        return code;
    }
    // Descriptors the host's libraries opened without close-on-exec must not reach the tools,
    // nor through them the programs they start.
    if (int code = posix_spawn_file_actions_addclosefrom_np(actions, STDERR_FILENO + 1);
        code != 0) {
        return code;
    }
    // The child must not inherit the host's ignored signals or blocked mask: a tool that ignores
    // SIGTERM or SIGPIPE because the host does would behave unlike itself.
    sigset_t all, none;
    sigfillset(&all);
    sigemptyset(&none);
    posix_spawnattr_setsigdefault(&setup.attributes, &all);
    posix_spawnattr_setsigmask(&setup.attributes, &none);
    short flags = POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK;
    if (own_group) {
        // A group of its own, which everything the tool starts joins unless it leaves on
        // purpose: ending the group ends the tool's whole tree.
        posix_spawnattr_setpgroup(&setup.attributes, 0);
        flags |= POSIX_SPAWN_SETPGROUP;
    }
    posix_spawnattr_setflags(&setup.attributes, flags);
    return 0;
}

// Drains both pipes side by side until both are closed, so a child that fills one pipe while
// the host waits on the other can never stall; or until the watch says to stop.
int read_outputs(Pipe& out, Pipe& err, ProcessOutput& output, const ToolWatch& watch) {
    std::array<char, 65536> buffer;
    while (out.read >= 0 || err.read >= 0) {
        if ((output.cut_short = watch.due()) != CutShort::no) {
            return 0;
        }
        pollfd fds[2] = {{out.read, POLLIN, 0}, {err.read, POLLIN, 0}};
        auto step = watch.step();
        if (::poll(fds, 2, step ? static_cast<int>(step->count()) : -1) < 0) {
            if (errno == EINTR) {
                continue;
            }
            return errno;
        }
        for (int i = 0; i < 2; ++i) {
            int& fd = i == 0 ? out.read : err.read;
            std::string& target = i == 0 ? output.out : output.err;
            if (fd < 0 || fds[i].revents == 0) {
                continue;
            }
            ssize_t count = ::read(fd, buffer.data(), buffer.size());
            if (count > 0) {
                target.append(buffer.data(), static_cast<std::size_t>(count));
            } else if (count == 0 || errno != EINTR) {
                close_fd(fd);
            }
        }
    }
    return 0;
}

int reap(pid_t child, int& exit_code, int options, bool& reaped) {
    int status = 0;
    pid_t result;
    while ((result = ::waitpid(child, &status, options)) < 0) {
        if (errno != EINTR) {
            return errno;
        }
    }
    reaped = result == child;
    if (reaped) {
        // A child ended by a signal reports 128 + the signal, as shells do, so it never reads as
        // success.
        exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    return 0;
}

// Waits for the child to end. A watched child that closed its outputs but runs on is looked at
// every few milliseconds until it ends or the watch says to stop.
int wait_for(pid_t child, ProcessOutput& output, const ToolWatch& watch) {
    bool reaped = false;
    if (!watch.limited()) {
        return reap(child, output.exit_code, 0, reaped);
    }
    while (true) {
        if (int failure = reap(child, output.exit_code, WNOHANG, reaped); failure != 0 || reaped) {
            return failure;
        }
        if ((output.cut_short = watch.due()) != CutShort::no) {
            return 0;
        }
        ::usleep(5000);
    }
}

// Ends the tool's group (the tool and what it started), then collects the tool. The tool is not
// collected before, so its id, which names the group, cannot have passed to another process.
void end_group(pid_t child, ProcessOutput& output) {
    ::kill(-child, SIGKILL);
    bool reaped = false;
    (void)reap(child, output.exit_code, 0, reaped);
}

bool holds_nul(const std::string& text) {
    return text.find('\0') != std::string::npos;
}

std::expected<ProcessOutput, std::string>
run_hidden(const std::string& tool, const std::vector<std::string>& args, const ToolWait& wait) {
    auto error_text = native_system_ops().error_text;
    if (holds_nul(tool)) {
        return std::unexpected(std::string(nul_found));
    }
    for (const auto& arg : args) {
        if (holds_nul(arg)) {
            return std::unexpected(std::string(nul_found));
        }
    }
    auto program = find_tool(tool);
    if (!program) {
        return std::unexpected(std::string(not_found));
    }

    std::vector<char*> argv;
    argv.reserve(args.size() + 2);
    argv.push_back(const_cast<char*>(tool.c_str()));
    for (const auto& arg : args) {
        argv.push_back(const_cast<char*>(arg.c_str()));
    }
    argv.push_back(nullptr);

    const ToolWatch watch(wait);
    SpawnSetup setup;
    if (int code = prepare(setup, watch.limited()); code != 0) {
        return std::unexpected(error_text(code));
    }
    pid_t child = 0;
    if (int code = ::posix_spawn(&child, program->c_str(), &setup.actions, &setup.attributes,
                                 argv.data(), environ);
        code != 0) {
        return std::unexpected(error_text(code));
    }
    // Only the child may hold the write ends, or the pipes would never report their end.
    close_fd(setup.out.write);
    close_fd(setup.err.write);

    ProcessOutput output;
    int read_failure = read_outputs(setup.out, setup.err, output, watch);
    if (read_failure != 0 || output.cut_short != CutShort::no) {
        // A child still writing then sees its pipes closed instead of blocking the wait.
        close_fd(setup.out.read);
        close_fd(setup.err.read);
    }
    int wait_failure = 0;
    if (output.cut_short == CutShort::no) {
        wait_failure = wait_for(child, output, watch);
    }
    if (output.cut_short != CutShort::no) {
        end_group(child, output);
        return output;
    }
    if (read_failure != 0) {
        return std::unexpected(error_text(read_failure));
    }
    if (wait_failure != 0) {
        return std::unexpected(error_text(wait_failure));
    }
    return output;
}

// The start time in clock ticks after boot: the 22nd field of /proc/{pid}/stat. The name in the
// second field may hold blanks and parentheses, so the fields are counted from its last ")".
std::expected<std::uint64_t, NoCreationTime> creation_time(std::uint32_t pid) {
    const std::string file = "/proc/" + std::to_string(pid) + "/stat";
    struct stat info {};
    if (::stat(file.c_str(), &info) != 0) {
        return std::unexpected(errno == ENOENT || errno == ESRCH ? NoCreationTime::no_process
                                                                 : NoCreationTime::unreadable);
    }
    std::ifstream in(file);
    std::string line;
    if (!std::getline(in, line)) {
        // Gone between the two looks, or not readable.
        return std::unexpected(::access(file.c_str(), F_OK) != 0 ? NoCreationTime::no_process
                                                                 : NoCreationTime::unreadable);
    }
    std::size_t name_end = line.rfind(')');
    if (name_end == std::string::npos) {
        return std::unexpected(NoCreationTime::unreadable);
    }
    std::istringstream fields(line.substr(name_end + 1));
    std::string field;
    for (int number = 3; number <= 22; ++number) {
        if (!(fields >> field)) {
            return std::unexpected(NoCreationTime::unreadable);
        }
    }
    std::uint64_t ticks = 0;
    auto [end, error] = std::from_chars(field.data(), field.data() + field.size(), ticks);
    if (error != std::errc() || end != field.data() + field.size()) {
        return std::unexpected(NoCreationTime::unreadable);
    }
    return ticks;
}

} // namespace

ProcessOps native_process_ops() {
    return ProcessOps{.run_hidden = run_hidden,
                      .decode_output = text::utf8_lossy,
                      .creation_time = creation_time};
}

} // namespace platform
