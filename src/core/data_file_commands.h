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
// cannot be moved, or is a link, which stays in place) and answers the kept file's full path; null
// when there is no state file. The page asks for it before its first save replaces a state it could
// not load.
CommandResult set_aside_state_command(const Context& context, const ArgReader& arguments);
// Copies "profiles.json" (the bytes of the file it links to, when it is a link) to
// "profiles.original-{stamp}.json" and answers the copy's full path; null when there is no state
// file. The page asks for it before its first save replaces a state that it had to change to load.
CommandResult keep_state_copy_command(const Context& context, const ArgReader& arguments);
// The full path of "profiles.json", for the page to name the file a failed save did not reach.
CommandResult get_state_path_command(const Context& context, const ArgReader& arguments);
CommandResult export_profiles_command(const Context& context, const ArgReader& arguments);
CommandResult import_profiles_command(const Context& context, const ArgReader& arguments);
CommandResult path_exists_command(const Context& context, const ArgReader& arguments);

} // namespace core
