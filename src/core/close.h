#pragma once
// The page command that ends a launched program's process tree, politely first, and the check
// whether a process is still there.

#include "core/dispatch.h"

#include <chrono>
#include <cstdint>
#include <expected>
#include <string>

namespace core {

struct CloseRequest {
    std::string label;
    std::uint32_t pid = 0;
};

// How long a program gets to end on the polite request before it is ended by force.
inline constexpr std::chrono::milliseconds graceful_close_wait{3000};

// True only when a line of tasklist's answer holds the id as a whole field; false as well when
// tasklist cannot be started. The error text, when the host had to end tasklist, names it.
std::expected<bool, std::string> is_process_running(const Context& context, std::uint32_t pid);

// Writes one launch-log entry, except when the forced taskkill cannot be started. A tool that
// the host had to end makes the close fail with the text that names it.
std::expected<void, std::string> close_program(const Context& context, const CloseRequest& request);

CommandResult close_program_command(const Context& context, const ArgReader& arguments);

} // namespace core
