#pragma once
// The framework commands the host carries out for the page: events, the window, dialogs and
// notifications. The grant check has already passed when these run.

#include "core/dispatch.h"
#include "core/json.h"

#include <string>

namespace app {

struct Shell;

// False when the host does not carry out this command; the reply is then left unused.
bool carry_out_plugin_command(Shell& shell, const std::string& key, const core::Json& arguments,
                              const core::Reply& reply);

} // namespace app
