// Stand-in for "taskkill [/F] /PID n [/T]": the polite request is SIGTERM, the forced end
// SIGKILL; /T takes in the whole tree of the process's descendants. Texts and exit codes follow
// the Windows tool: 0 done, 128 no such process, 1 anything else.

#include "standins/powershell_script.h"
#include "standins/process_table.h"
#include "standins/test_delay.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

namespace {

using standins::ps::equal_ignoring_case;

constexpr int not_found_code = 128;

int invalid(const std::string& detail) {
    std::fprintf(stderr, "ERROR: %s\nType \"TASKKILL /?\" for usage.\n", detail.c_str());
    return 1;
}

bool is_option(const char* arg, const char* name) {
    return (arg[0] == '/' || arg[0] == '-') && equal_ignoring_case(arg + 1, name);
}

struct Request {
    std::vector<std::string> pids;
    bool force = false;
    bool tree = false;
};

// Gives false when a process could not be ended.
bool end_process(const standins::ProcessEntry& process, bool force) {
    if (::kill(process.pid, force ? SIGKILL : SIGTERM) == 0 || errno == ESRCH) {
        if (force) {
            std::printf("SUCCESS: The process with PID %d (child process of PID %d) has been "
                        "terminated.\n",
                        process.pid, process.parent);
        } else {
            std::printf("SUCCESS: Sent termination signal to the process with PID %d, child of "
                        "PID %d.\n",
                        process.pid, process.parent);
        }
        return true;
    }
    std::fprintf(stderr,
                 "ERROR: The process with PID %d (child process of PID %d) could not be "
                 "terminated.\nReason: Access is denied.\n",
                 process.pid, process.parent);
    return false;
}

int close_one(const std::string& pid_text, const Request& request) {
    auto pid = standins::parse_pid(pid_text);
    // Ids 0 and 1 stand for the system's own processes (here: the caller's process group and
    // init), which Windows refuses to end as well.
    if (pid && *pid <= 1) {
        std::fprintf(stderr,
                     "ERROR: The process with PID %d could not be terminated.\nReason: This is "
                     "critical system process. Taskkill cannot end this process.\n",
                     *pid);
        return 1;
    }
    auto root = pid ? standins::read_process(*pid) : std::nullopt;
    if (!root || root->state == 'Z') {
        std::fprintf(stderr, "ERROR: The process \"%s\" not found.\n", pid_text.c_str());
        return not_found_code;
    }
    // The tree is read before any signal, since ending a parent hands its children to another.
    std::vector<standins::ProcessEntry> targets;
    if (request.tree) {
        targets = standins::descendants_of(root->pid, standins::running_processes());
    }
    targets.push_back(*root);
    bool all_ended = true;
    for (const auto& target : targets) {
        all_ended = end_process(target, request.force) && all_ended;
    }
    return all_ended ? 0 : 1;
}

} // namespace

int main(int argc, char** argv) {
    standins::delay_if_asked("taskkill");
    Request request;
    for (int i = 1; i < argc; ++i) {
        if (is_option(argv[i], "F")) {
            request.force = true;
        } else if (is_option(argv[i], "T")) {
            request.tree = true;
        } else if (is_option(argv[i], "PID")) {
            if (i + 1 >= argc) {
                return invalid("Invalid syntax. Value expected for '/PID'.");
            }
            request.pids.emplace_back(argv[++i]);
        } else {
            return invalid("Invalid argument/option - '" + std::string(argv[i]) + "'.");
        }
    }
    if (request.pids.empty()) {
        return invalid("Invalid syntax. Neither /FI nor /PID nor /IM were specified.");
    }
    int exit_code = 0;
    for (const auto& pid : request.pids) {
        int code = close_one(pid, request);
        if (exit_code == 0) {
            exit_code = code;
        }
    }
    std::fflush(stdout);
    return exit_code;
}
