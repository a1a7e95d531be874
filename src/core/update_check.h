#pragma once
// The check_update command: asks the vendor's web site for the latest version of the program.

#include "core/dispatch.h"

#include <optional>
#include <string>

namespace core {

struct UpdateCheckResult {
    bool available = false;
    std::string current;
    std::optional<std::string> latest;
    std::string url;
};

// Tries the update feed, the version file and the download page, in that order, and gives the
// first version found.
std::optional<std::string> fetch_latest_version(const Context& context);

UpdateCheckResult make_update_check_result(const Context& context,
                                           std::optional<std::string> latest);

// Keys in byte order of their names, as the page expects them.
Json update_check_json(const UpdateCheckResult& result);

// Never fails: an unreachable site answers like a site without a version.
CommandResult check_update_command(const Context& context, const ArgReader& arguments);

} // namespace core
