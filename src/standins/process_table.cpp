/*
 * Reads process facts from /proc. read_process parses one stat file, running_processes applies it
 * to every numeric entry, and descendants_of walks the parent links of such a snapshot without
 * reading /proc again.
 */
#include "standins/process_table.h"

#include <charconv>
#include <climits>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace standins {

std::optional<ProcessEntry> read_process(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::stringstream buffer;
    buffer << in.rdbuf();
    std::string stat = buffer.str();
    // "pid (name) state parent ...": the name may itself hold blanks and parentheses.
    std::size_t open = stat.find('(');
    std::size_t close = stat.rfind(')');
    if (!in || open == std::string::npos || close == std::string::npos || close < open) {
        return std::nullopt;
    }
    // For "42 (a) b) S 1 ...", the first '(' and the last ')' give the name "a) b", and the rest
    // yields state 'S' and parent 1.
    ProcessEntry entry{.pid = pid, .name = stat.substr(open + 1, close - open - 1)};
    std::istringstream rest(stat.substr(close + 1));
    long parent = 0;
    if (!(rest >> entry.state >> parent)) {
        return std::nullopt;
    }
    entry.parent = static_cast<pid_t>(parent);
    return entry;
}

std::vector<ProcessEntry> running_processes() {
    std::vector<ProcessEntry> processes;
    std::error_code error;
    // Entries such as "self" fail parse_pid and are skipped; if /proc cannot be opened, the list
    // is empty.
    for (const auto& item : std::filesystem::directory_iterator("/proc", error)) {
        auto pid = parse_pid(item.path().filename().string());
        if (!pid || *pid == 0) {
            continue;
        }
        if (auto entry = read_process(*pid); entry && entry->state != 'Z') {
            processes.push_back(std::move(*entry));
        }
    }
    return processes;
}

std::vector<ProcessEntry> descendants_of(pid_t root, const std::vector<ProcessEntry>& processes) {
    std::vector<ProcessEntry> found;
    std::vector<pid_t> parents = {root};
    // Breadth first: parents grows as children are found, so each level is searched after the one
    // above it, and reversing the found list puts the deepest level first.
    for (std::size_t next = 0; next < parents.size(); ++next) {
        for (const auto& entry : processes) {
            if (entry.parent == parents[next] && entry.pid != root) {
                found.push_back(entry);
                parents.push_back(entry.pid);
            }
        }
    }
    return {found.rbegin(), found.rend()};
}

std::uint64_t resident_kib(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(in, line)) {
        // A line like "VmRSS:   1234 kB" gives 1234; a file without the line, or one that cannot
        // be read, gives 0.
        if (line.starts_with("VmRSS:")) {
            std::istringstream value(line.substr(6));
            std::uint64_t kib = 0;
            value >> kib;
            return kib;
        }
    }
    return 0;
}

std::optional<pid_t> parse_pid(std::string_view text) {
    // Ten digits allow up to 9999999999, which still fits in long long, so the INT_MAX check
    // catches every value too large for pid_t.
    if (text.empty() || text.size() > 10 || text.find_first_not_of("0123456789") != text.npos) {
        return std::nullopt;
    }
    long long value = 0;
    std::from_chars(text.data(), text.data() + text.size(), value);
    if (value > INT_MAX) {
        return std::nullopt;
    }
    return static_cast<pid_t>(value);
}

} // namespace standins
