// Stand-in for "tasklist [/FI "PID eq n"] [/NH]": one row per running process, with the id in
// the second column, or the Windows tool's note when nothing matches. Processes that have ended
// but are not yet reaped are not listed.

#include "standins/powershell_script.h"
#include "standins/process_table.h"
#include "standins/test_delay.h"

#include <cstdio>
#include <optional>
#include <sstream>
#include <string>

namespace {

using standins::ps::equal_ignoring_case;

// Matches "/name" or "-name", with the name compared case-insensitively, so "-nh" matches "NH".
bool is_option(const char* arg, const char* name) {
    return (arg[0] == '/' || arg[0] == '-') && equal_ignoring_case(arg + 1, name);
}

// Writes "ERROR: " and the text to standard error, and yields exit status 1 for main to return.
int invalid(const char* text) {
    std::fprintf(stderr, "ERROR: %s\n", text);
    return 1;
}

// "10,240 K"
std::string memory_text(std::uint64_t kib) {
    std::string digits = std::to_string(kib);
    std::string grouped;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        // A comma goes before each digit whose count from the end is a multiple of three: for
        // 10240, index 2 leaves 3 digits, giving "10,240 K".
        if (i > 0 && (digits.size() - i) % 3 == 0) {
            grouped += ',';
        }
        grouped += digits[i];
    }
    return grouped + " K";
}

void print_row(const standins::ProcessEntry& process) {
    // Names are cut to 25 characters to keep the columns aligned; the session name and number are
    // fixed.
    std::printf("%-25.25s %8d %-16s %11d %12s\n", process.name.c_str(), process.pid, "Console", 1,
                memory_text(standins::resident_kib(process.pid)).c_str());
}

// "PID eq n"; anything else is a filter the stand-in does not know.
std::optional<std::string> pid_filter(const std::string& filter) {
    std::istringstream words(filter);
    std::string key, op, value, extra;
    // Exactly three words are needed: "pid EQ 42" gives "42", while "PID eq 42 x" or "PID gt 42"
    // give nothing.
    if (!(words >> key >> op >> value) || (words >> extra) || !equal_ignoring_case(key, "PID") ||
        !equal_ignoring_case(op, "eq")) {
        return std::nullopt;
    }
    return value;
}

} // namespace

int main(int argc, char** argv) {
    // Waits before any parsing, so even invalid calls are delayed.
    standins::delay_if_asked("tasklist");
    bool header = true;
    std::optional<std::string> wanted;
    for (int i = 1; i < argc; ++i) {
        if (is_option(argv[i], "NH")) {
            header = false;
        } else if (is_option(argv[i], "FI") && i + 1 < argc) {
            // A trailing "/FI" with no value after it falls through to the invalid-option error.
            wanted = pid_filter(argv[++i]);
            if (!wanted) {
                return invalid("The search filter cannot be recognized.");
            }
        } else {
            return invalid("Invalid argument/option.");
        }
    }
    std::vector<standins::ProcessEntry> rows;
    if (wanted) {
        // An id that does not parse, is not found or is in state 'Z' leaves rows empty, which is
        // reported as no match with status 0.
        auto pid = standins::parse_pid(*wanted);
        auto process = pid ? standins::read_process(*pid) : std::nullopt;
        if (process && process->state != 'Z') {
            rows.push_back(*process);
        }
    } else {
        rows = standins::running_processes();
    }
    if (rows.empty()) {
        std::printf("INFO: No tasks are running which match the specified criteria.\n");
        return 0;
    }
    // /NH removes only the two header lines, not this blank line.
    std::printf("\n");
    if (header) {
        std::printf("%-25s %8s %-16s %11s %12s\n", "Image Name", "PID", "Session Name", "Session#",
                    "Mem Usage");
        std::printf("========================= ======== ================ =========== "
                    "============\n");
    }
    for (const auto& row : rows) {
        print_row(row);
    }
    return 0;
}
