#pragma once
// The page command that starts one program through PowerShell and reads back its process id.

#include "core/dispatch.h"

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace core {

struct LaunchRequest {
    std::string label;
    std::string path;
    std::string args;
    std::optional<std::string> cwd;
    bool run_as_admin = false;
};

// Splits the free argument text at white space outside quotation marks; the marks themselves
// are dropped and never make an empty token.
std::vector<std::string> split_launch_arguments(std::string_view args);

std::string build_launch_script(std::string_view path, const std::vector<std::string>& tokens,
                                const std::optional<std::string>& cwd, bool run_as_admin);

// An optional "+" and ASCII digits only, within 32 bits.
std::optional<std::uint32_t> parse_process_id(std::string_view text);

// Writes one launch-log entry whatever the outcome.
std::expected<std::uint32_t, std::string> launch_program(const Context& context,
                                                         const LaunchRequest& request);

CommandResult launch_program_command(const Context& context, const ArgReader& arguments);

} // namespace core
