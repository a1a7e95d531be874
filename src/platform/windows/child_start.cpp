/*
 * Turns a tool name and UTF-8 arguments into what CreateProcessW needs: it rejects texts holding
 * NUL first, then looks the tool up among the search folders as a regular file, converts each
 * argument to UTF-16 and quotes them all into one command line. The lock is one mutex for the
 * whole process, shared by every child start.
 */
#include "platform/windows/child_start.h"

#include "platform/windows/command_line.h"
#include "platform/windows/tool_lookup.h"
#include "platform/windows/wide_text.h"

#include <algorithm>

namespace platform::windows {

std::expected<PreparedChild, std::string> prepare_child(const std::string& tool,
                                                        const std::vector<std::string>& arguments) {
    auto holds_nul = [](const std::string& text) { return text.find('\0') != std::string::npos; };
    // Checked before the lookup, so a name holding NUL never reaches the search.
    if (holds_nul(tool) || std::ranges::any_of(arguments, holds_nul)) {
        return std::unexpected(std::string("nul byte found in provided data"));
    }
    auto folders = tool_search_folders();
    auto program = find_tool(wide_from_utf8(tool), folders, is_regular_file);
    if (!program) {
        return std::unexpected(std::string("program not found"));
    }
    std::vector<std::wstring> wide_arguments;
    wide_arguments.reserve(arguments.size());
    for (const auto& argument : arguments) {
        wide_arguments.push_back(wide_from_utf8(argument));
    }
    return PreparedChild{
        .program = *program,
        .command_line = build_command_line(program->native(), wide_arguments),
    };
}

std::mutex& inheritable_handles_lock() {
    static std::mutex lock;
    return lock;
}

} // namespace platform::windows
