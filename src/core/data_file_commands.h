#pragma once
// The page's commands on the launch log, the saved state and profile export files.

#include "core/dispatch.h"

namespace core {

CommandResult log_message_command(const Context& context, const ArgReader& arguments);
CommandResult get_log_command(const Context& context, const ArgReader& arguments);
CommandResult clear_log_command(const Context& context, const ArgReader& arguments);
// Replaces the state only when the file holds what this process last loaded, wrote or kept, or
// nothing; a version from outside (an edit by hand, a sync, a drive that came back) is first kept
// as "profiles.original-{stamp}.json", and the answer is that copy's full path instead of null. A
// file that cannot be read, or a version that cannot be kept, fails the save and stays as it is.
CommandResult save_state_command(const Context& context, const ArgReader& arguments);
// For Quit, when the window shows what "profiles.json" last held: writes that state again, as a
// save would, only when the file is no longer there (deleted by a sync, a clean-up tool, a slip in
// a file manager); a file that is there is left untouched.
CommandResult restore_deleted_state(const Context& context, const std::string& json);
CommandResult load_state_command(const Context& context, const ArgReader& arguments);
// Both copy the bytes of "profiles.json" (of the file it links to, when it is a link) into the
// data folder and leave the file where it is; each answers the copy's full path, or null when
// there is no state file. The page asks before its first save replaces a state that it could not
// load ("profiles.unreadable-{stamp}.json") or had to change to load
// ("profiles.original-{stamp}.json"). A copy that holds the same bytes already is named instead
// of making another.
CommandResult set_aside_state_command(const Context& context, const ArgReader& arguments);
CommandResult keep_state_copy_command(const Context& context, const ArgReader& arguments);
// The full path of "profiles.json", for the page to name the file a failed save did not reach.
CommandResult get_state_path_command(const Context& context, const ArgReader& arguments);
CommandResult export_profiles_command(const Context& context, const ArgReader& arguments);
CommandResult import_profiles_command(const Context& context, const ArgReader& arguments);
CommandResult path_exists_command(const Context& context, const ArgReader& arguments);

} // namespace core
