// Stand-in for the Windows task scheduler's command-line tool, for the subset the host uses:
// creating a task that starts at log-on, asking whether a task exists, and deleting one. Tasks are
// kept in a small per-user file (see platform/posix/standin_store.h); nothing is ever scheduled.
// Messages, output streams and exit codes follow the Windows tool.

#include "platform/files.h"
#include "platform/posix/standin_store.h"
#include "standins/test_delay.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

// Shared by query and delete for a name that is not in the store.
constexpr const char* not_found = "ERROR: The system cannot find the file specified.";

// Fields are kept as the caller typed them and written back to the store unchanged; only
// comparisons fold case.
struct Task {
    std::string name;
    std::string schedule;
    std::string run_level;
    std::string command;
};

std::string lower(std::string text) {
    // Bytes are read as unsigned char and only A to Z change, so UTF-8 text passes through
    // untouched.
    std::ranges::transform(text, text.begin(), [](unsigned char c) {
        return static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    });
    return text;
}

// Task names live in the root folder: "\Name" and "Name" are the same task, in any letter case.
std::string task_key(std::string name) {
    // Only one leading backslash is dropped, so "\Updater" and "UPDATER" both give "updater".
    if (!name.empty() && name.front() == '\\') {
        name.erase(0, 1);
    }
    return lower(name);
}

int fail(const std::string& message) {
    std::cerr << message << "\n";
    return 1;
}

// The usage hint names the verb, as in Type "SCHTASKS /CREATE /?" for usage.
int invalid_syntax(const std::string& detail, const std::string& verb) {
    return fail("ERROR: Invalid syntax. " + detail + "\nType \"SCHTASKS /" + verb +
                " /?\" for usage.");
}

struct Store {
    fs::path path;
    std::vector<Task> tasks;
};

// A missing file is an empty store, so the first create works. Any other read error, malformed
// JSON, or a "tasks" member that is not an array prints its error here, and callers then only
// return 1.
std::optional<Store> load_store() {
    auto folder = platform::standins::state_folder();
    if (!folder) {
        fail("ERROR: " + std::string(std::strerror(folder.error())));
        return std::nullopt;
    }
    Store store{*folder / platform::standins::tasks_file, {}};
    auto bytes = platform::native_file_ops().read_file(store.path);
    if (!bytes) {
        if (bytes.error() == ENOENT) {
            return store;
        }
        fail("ERROR: " + std::string(std::strerror(bytes.error())));
        return std::nullopt;
    }
    Json content = Json::parse(*bytes, nullptr, false);
    if (content.is_discarded() || !content.is_object() || !content["tasks"].is_array()) {
        fail("ERROR: The task store " + store.path.string() + " cannot be read.");
        return std::nullopt;
    }
    // Entries that are not objects are skipped, and missing fields read as empty strings.
    for (const auto& entry : content["tasks"]) {
        if (!entry.is_object()) {
            continue;
        }
        store.tasks.push_back(Task{entry.value("name", ""), entry.value("schedule", ""),
                                   entry.value("run_level", ""), entry.value("command", "")});
    }
    return store;
}

bool save_store(const Store& store) {
    // The whole list is rewritten each time, with fields in a fixed order, indented by two and
    // ending in a newline.
    Json tasks = Json::array();
    for (const auto& task : store.tasks) {
        tasks.push_back({{"name", task.name},
                         {"schedule", task.schedule},
                         {"run_level", task.run_level},
                         {"command", task.command}});
    }
    Json content = {{"tasks", tasks}};
    auto written =
        platform::native_file_ops().write_file_atomically(store.path, content.dump(2) + "\n");
    if (!written) {
        fail("ERROR: " + std::string(std::strerror(written.error())));
        return false;
    }
    return true;
}

// Names are compared through task_key, so case and a leading backslash do not matter; the first
// match is given, or end() when there is none.
std::vector<Task>::iterator find_task(Store& store, const std::string& name) {
    return std::ranges::find_if(
        store.tasks, [&](const Task& task) { return task_key(task.name) == task_key(name); });
}

// The options after the verb: "/X value" pairs and value-less flags, by lower-case name.
struct Options {
    std::map<std::string, std::string> values;
    std::vector<std::string> flags;
    // A flag given twice is stored twice; the count only asks whether it is there.
    bool has_flag(const std::string& flag) const { return std::ranges::count(flags, flag) > 0; }
    std::optional<std::string> value(const std::string& name) const {
        auto it = values.find(name);
        return it == values.end() ? std::nullopt : std::optional<std::string>(it->second);
    }
};

// Option names are lower-cased but values are not, and the word after a value option is taken
// whatever it is, so "/tn /f" names a task "/f". A repeated value option keeps its last value, and
// an unknown option is echoed as typed.
std::optional<Options> read_options(const std::vector<std::string>& args, const std::string& verb,
                                    const std::vector<std::string>& flags,
                                    const std::vector<std::string>& with_value) {
    Options options;
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string name = lower(args[i]);
        if (std::ranges::count(flags, name) > 0) {
            options.flags.push_back(name);
        } else if (std::ranges::count(with_value, name) > 0) {
            if (i + 1 >= args.size()) {
                invalid_syntax("Value expected for '" + name + "'.", verb);
                return std::nullopt;
            }
            options.values[name] = args[++i];
        } else {
            fail("ERROR: Invalid argument/option - '" + args[i] + "'.\nType \"SCHTASKS /" + verb +
                 " /?\" for usage.");
            return std::nullopt;
        }
    }
    return options;
}

int create(const std::vector<std::string>& args) {
    auto options = read_options(args, "CREATE", {"/f"}, {"/sc", "/rl", "/tn", "/tr"});
    if (!options) {
        return 1;
    }
    // The first missing option in the order /sc, /tn, /tr is reported, and all checks come before
    // the store is read, so bad arguments never touch the file.
    for (const char* mandatory : {"/sc", "/tn", "/tr"}) {
        if (!options->value(mandatory)) {
            return invalid_syntax("Mandatory option '" + std::string(mandatory) + "' is missing.",
                                  "CREATE");
        }
    }
    std::string schedule = *options->value("/sc");
    // The schedule is checked ignoring case but stored as typed; with no /rl, the level is
    // LIMITED.
    if (lower(schedule) != "onlogon") {
        return fail("ERROR: Invalid value for /SC option: only ONLOGON is supported here.");
    }
    std::string run_level = options->value("/rl").value_or("LIMITED");
    if (lower(run_level) != "highest" && lower(run_level) != "limited") {
        return invalid_syntax("Value for '/rl' option is not valid.", "CREATE");
    }
    auto store = load_store();
    if (!store) {
        return 1;
    }
    Task task{*options->value("/tn"), schedule, run_level, *options->value("/tr")};
    // With /f, an existing task is replaced in place, keeping its position in the list; without
    // /f, nothing is written.
    if (auto existing = find_task(*store, task.name); existing != store->tasks.end()) {
        if (!options->has_flag("/f")) {
            return fail("ERROR: Cannot create a file when that file already exists.");
        }
        *existing = task;
    } else {
        store->tasks.push_back(task);
    }
    if (!save_store(*store)) {
        return 1;
    }
    std::cout << "SUCCESS: The scheduled task \"" << task.name
              << "\" has successfully been created.\n";
    return 0;
}

std::string padded(std::string text, std::size_t width) {
    // Never truncates: a name longer than 40 characters pushes the rest of its row to the right,
    // and "N/A" becomes 22 characters.
    text.resize(std::max(text.size(), width), ' ');
    return text;
}

int query(const std::vector<std::string>& args) {
    auto options = read_options(args, "QUERY", {}, {"/tn"});
    if (!options) {
        return 1;
    }
    auto store = load_store();
    if (!store) {
        return 1;
    }
    std::vector<Task> shown;
    // With /tn, only that task is shown, or the not-found error with exit 1; without it, every
    // task is listed, and the header is printed even for an empty store.
    if (auto name = options->value("/tn")) {
        auto task = find_task(*store, *name);
        if (task == store->tasks.end()) {
            return fail(not_found);
        }
        shown.push_back(*task);
    } else {
        shown = store->tasks;
    }
    std::cout << "\nFolder: \\\n"
              << padded("TaskName", 40) << " " << padded("Next Run Time", 22) << " Status\n"
              << std::string(40, '=') << " " << std::string(22, '=') << " " << std::string(15, '=')
              << "\n";
    for (const auto& task : shown) {
        // Nothing is ever scheduled, so every row shows N/A and Ready.
        std::cout << padded(task.name, 40) << " " << padded("N/A", 22) << " Ready\n";
    }
    return 0;
}

int remove(const std::vector<std::string>& args) {
    auto options = read_options(args, "DELETE", {"/f"}, {"/tn"});
    if (!options) {
        return 1;
    }
    auto name = options->value("/tn");
    if (!name) {
        return invalid_syntax("Mandatory option '/tn' is missing.", "DELETE");
    }
    auto store = load_store();
    if (!store) {
        return 1;
    }
    // The name is looked up before any prompt, so a missing task fails without asking.
    auto task = find_task(*store, *name);
    if (task == store->tasks.end()) {
        return fail(not_found);
    }
    if (!options->has_flag("/f")) {
        std::cout << "WARNING: Are you sure you want to remove the task \"" << task->name
                  << "\" (Y/N)? " << std::flush;
        std::string answer;
        // Only "y" or "Y" goes on; any other answer or the end of input prints a newline and exits
        // 0 with the store unchanged.
        if (!std::getline(std::cin, answer) || lower(answer) != "y") {
            std::cout << "\n";
            return 0;
        }
    }
    // The name is copied first because erase invalidates the iterator.
    std::string deleted = task->name;
    store->tasks.erase(task);
    if (!save_store(*store)) {
        return 1;
    }
    std::cout << "SUCCESS: The scheduled task \"" << deleted << "\" was successfully deleted.\n";
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    standins::delay_if_asked("schtasks");
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty()) {
        return fail("ERROR: Invalid syntax.\nType \"SCHTASKS /?\" for usage.");
    }
    // Only the verb is case-folded and removed; the rest goes to the verb's handler, and an
    // unknown verb is echoed as typed from argv[1].
    std::string verb = lower(args.front());
    args.erase(args.begin());
    if (verb == "/create") {
        return create(args);
    }
    if (verb == "/query") {
        return query(args);
    }
    if (verb == "/delete") {
        return remove(args);
    }
    return fail("ERROR: Invalid argument/option - '" + std::string(argv[1]) +
                "'.\nType \"SCHTASKS /?\" for usage.");
}
