#pragma once
// What every child start shares: checking the texts, finding the program, quoting its command
// line, and the lock under which handles are made inheritable.

#include <expected>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

namespace platform::windows {

struct PreparedChild {
    std::filesystem::path program;
    std::wstring command_line;
};

// "nul byte found in provided data" when the tool or an argument holds a NUL character,
// "program not found" when the lookup finds no file.
std::expected<PreparedChild, std::string> prepare_child(const std::string& tool,
                                                        const std::vector<std::string>& arguments);

// Held from the moment a child's handles become inheritable until the child has been created
// and the parent's copies are closed: a child started meanwhile on another thread would inherit
// them too and keep the pipes open after the first child ends.
std::mutex& inheritable_handles_lock();

} // namespace platform::windows
