#pragma once
// The start-up entry: a value under the current user's Run key or a task the task scheduler
// starts at log-on, both starting this executable with "--autostart".

#include "core/dispatch.h"

#include <array>
#include <expected>
#include <string>
#include <string_view>

namespace core::autostart {

inline constexpr std::string_view entry_name = "CorvelDezuro";
// Entries made by earlier releases under other names: removed with ours, never made again.
inline constexpr std::array<std::string_view, 3> all_entry_names = {
    "CorvelDezuro", "ZenthraDezuroQX7VDR", "ZenthraDezuroTOVRIN"};

// The quoted path of the running executable followed by " --autostart", or
// "Could not resolve exe path: {}".
std::expected<std::string, std::string> build_autostart_command(const Context& context);

// Removes the tasks of every entry name; failures do not matter, except a schtasks that had to
// be ended, whose error text stops the removal.
std::expected<void, std::string> delete_startup_tasks(const Context& context);

// Removes the Run values of every entry name; failures do not matter.
void delete_startup_run_values(const Context& context);

// The current user's Run key with all access, created when missing.
std::expected<platform::RegistryKey, platform::OsCode> open_run_key(const Context& context);

std::expected<void, platform::OsCode>
delete_registry_value(const Context& context, platform::RegistryKey key, const std::string& name);

// REG_SZ data: the text in UTF-16LE followed by one NUL unit, which the size counts.
std::string registry_string_value(std::string_view text);

// Closes an opened key; the predefined root keys are never closed and failures do not matter.
void close_registry_key(const Context& context, platform::RegistryKey key);

} // namespace core::autostart

namespace core {

CommandResult set_autostart_command(const Context& context, const ArgReader& arguments);
CommandResult get_autostart_status_command(const Context& context, const ArgReader& arguments);

} // namespace core
