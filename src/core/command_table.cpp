/*
 * Lists every page command with the name a page call uses, the way it is run, and the body that
 * answers it. The log, save, export, set-aside and copy commands are marked to be kept at quit.
 * Plain readings such as get_log, load_state and path_exists are not. check_update and send_ping
 * run as tasks, and the remaining commands run on the processes lane.
 */
#include "core/autostart.h"
#include "core/clipboard_files.h"
#include "core/close.h"
#include "core/data_file_commands.h"
#include "core/dispatch.h"
#include "core/download_page.h"
#include "core/launch.h"
#include "core/launch_args.h"
#include "core/program_icon.h"
#include "core/update_check.h"
#include "core/usage_ping.h"

namespace core {

std::span<const CommandSpec> command_table() {
    // Being a static constexpr array, it lives for the whole program, so the returned span never
    // dangles.
    static constexpr CommandSpec commands[] = {
        {"log_message", Runs::files_kept_at_quit, log_message_command},
        {"get_log", Runs::files, get_log_command},
        {"clear_log", Runs::files_kept_at_quit, clear_log_command},
        {"path_exists", Runs::files, path_exists_command},
        {"export_profiles", Runs::files_kept_at_quit, export_profiles_command},
        {"import_profiles", Runs::files, import_profiles_command},
        {"save_state", Runs::files_kept_at_quit, save_state_command},
        {"load_state", Runs::files, load_state_command},
        {"set_aside_state", Runs::files_kept_at_quit, set_aside_state_command},
        {"keep_state_copy", Runs::files_kept_at_quit, keep_state_copy_command},
        {"get_state_path", Runs::files, get_state_path_command},
        {"get_launch_args", Runs::files, get_launch_args_command},
        {"check_update", Runs::task, check_update_command},
        {"send_ping", Runs::task, send_ping_command},
        {"launch_program", Runs::processes, launch_program_command},
        {"close_program", Runs::processes, close_program_command},
        {"set_autostart", Runs::processes, set_autostart_command},
        {"get_autostart_status", Runs::processes, get_autostart_status_command},
        {"get_program_icon", Runs::processes, get_program_icon_command},
        {"read_clipboard_files", Runs::processes, read_clipboard_files_command},
        {"open_download_page", Runs::processes, open_download_page_command},
    };
    return commands;
}

} // namespace core
