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
        {"log_message", Runs::main_thread, log_message_command},
        {"get_log", Runs::main_thread, get_log_command},
        {"clear_log", Runs::main_thread, clear_log_command},
        {"path_exists", Runs::main_thread, path_exists_command},
        {"export_profiles", Runs::main_thread, export_profiles_command},
        {"import_profiles", Runs::main_thread, import_profiles_command},
        {"save_state", Runs::main_thread, save_state_command},
        {"load_state", Runs::main_thread, load_state_command},
        {"get_launch_args", Runs::main_thread, get_launch_args_command},
        {"check_update", Runs::task, check_update_command},
        {"send_ping", Runs::task, send_ping_command},
        {"launch_program", Runs::main_thread, launch_program_command},
        {"close_program", Runs::main_thread, close_program_command},
        {"set_autostart", Runs::main_thread, set_autostart_command},
        {"get_autostart_status", Runs::main_thread, get_autostart_status_command},
        {"get_program_icon", Runs::main_thread, get_program_icon_command},
        {"read_clipboard_files", Runs::main_thread, read_clipboard_files_command},
        {"open_download_page", Runs::main_thread, open_download_page_command},
    };
    return commands;
}

} // namespace core
