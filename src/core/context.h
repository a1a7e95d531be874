#pragma once

#include "core/build_config.h"
#include "core/http_settings.h"
#include "core/known_state_file.h"
#include "core/launched_processes.h"
#include "core/tool_settings.h"
#include "platform/platform.h"

#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace core {

// What every command body may use. Owned by the desktop shell for the life of the process and
// only read once the commands run; the command thread and the tasks keep a pointer to it.
struct Context {
    platform::PlatformOps ops;
    // This process's arguments, program path first, as the command line gave them.
    std::vector<std::string> launch_args;
    // The vendor's web site (an https origin without a trailing slash); tests point it elsewhere.
    std::string vendor_site = std::string(build::vendor_site);
    // Certificates and time-out of the requests to vendor_site.
    HttpSettings http = {};
    // The time limit of the system tools, and the flag that ends them when the application quits.
    ToolSettings tools = {};
    // Shared by every copy of the context, so that a close sees what a launch noted.
    std::shared_ptr<LaunchedProcesses> launched = std::make_shared<LaunchedProcesses>();
    // Held while the launch log is appended to, read or deleted: the data-file commands, the
    // launches and closes, and the start-up step write it from different threads, and an entry
    // must never be cut into by another or land in a file that is being deleted.
    std::shared_ptr<std::timed_mutex> log_lock = std::make_shared<std::timed_mutex>();
    // What the saved-state commands last read, wrote or kept of "profiles.json"; a save replaces
    // nothing else without keeping it first.
    std::shared_ptr<KnownStateFile> known_state = std::make_shared<KnownStateFile>();
};

} // namespace core
