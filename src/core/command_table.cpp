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
    static constexpr CommandSpec commands[] = {
        {"log_message", Runs::in_order, log_message_command},
        {"get_log", Runs::in_order, get_log_command},
        {"clear_log", Runs::in_order, clear_log_command},
        {"path_exists", Runs::in_order, path_exists_command},
        {"export_profiles", Runs::in_order, export_profiles_command},
        {"import_profiles", Runs::in_order, import_profiles_command},
        {"save_state", Runs::in_order, save_state_command},
        {"load_state", Runs::in_order, load_state_command},
        {"set_aside_state", Runs::in_order, set_aside_state_command},
        {"get_launch_args", Runs::in_order, get_launch_args_command},
        {"check_update", Runs::task, check_update_command},
        {"send_ping", Runs::task, send_ping_command},
        {"launch_program", Runs::in_order, launch_program_command},
        {"close_program", Runs::in_order, close_program_command},
        {"set_autostart", Runs::in_order, set_autostart_command},
        {"get_autostart_status", Runs::in_order, get_autostart_status_command},
        {"get_program_icon", Runs::in_order, get_program_icon_command},
        {"read_clipboard_files", Runs::in_order, read_clipboard_files_command},
        {"open_download_page", Runs::in_order, open_download_page_command},
    };
    return commands;
}

} // namespace core
