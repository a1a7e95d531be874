#pragma once
// The page's commands on the launch log, the saved state and profile export files.

#include "core/dispatch.h"

namespace core {

CommandResult log_message_command(const Context& context, const ArgReader& arguments);
CommandResult get_log_command(const Context& context, const ArgReader& arguments);
CommandResult clear_log_command(const Context& context, const ArgReader& arguments);
CommandResult save_state_command(const Context& context, const ArgReader& arguments);
CommandResult load_state_command(const Context& context, const ArgReader& arguments);
// Moves "profiles.json" aside as "profiles.unreadable-{stamp}.json" (or copies it there when it
// cannot be moved) and answers the kept file's full path; null when there is no state file. The
// page asks for it before its first save replaces a state it could not load.
CommandResult set_aside_state_command(const Context& context, const ArgReader& arguments);
CommandResult export_profiles_command(const Context& context, const ArgReader& arguments);
CommandResult import_profiles_command(const Context& context, const ArgReader& arguments);
CommandResult path_exists_command(const Context& context, const ArgReader& arguments);

} // namespace core
