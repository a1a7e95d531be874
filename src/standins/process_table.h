#pragma once
// What the taskkill and tasklist stand-ins read of the system's processes, from /proc.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

namespace standins {

struct ProcessEntry {
    pid_t pid = 0;
    pid_t parent = 0;
    char state = '?'; // 'Z' for a process that has ended but is not yet reaped
    std::string name; // the executable's short name
};

std::optional<ProcessEntry> read_process(pid_t pid);

// Every process that is still running; ended ones waiting to be reaped are left out.
std::vector<ProcessEntry> running_processes();

// The process's children, their children and so on, deepest first.
std::vector<ProcessEntry> descendants_of(pid_t root, const std::vector<ProcessEntry>& processes);

// Resident memory in KiB; 0 when unknown.
std::uint64_t resident_kib(pid_t pid);

// Decimal digits only, from 0 up to the largest process id the system can have; a text that
// could not name a process gives nothing, so it can never reach kill() as a group or -1.
std::optional<pid_t> parse_pid(std::string_view text);

} // namespace standins
