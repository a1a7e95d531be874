/*
 * Turns startup at logon on or off by one of two means, a value under the Run registry key or a
 * scheduled task made with schtasks, and reports which one is in place. Enabling one means first
 * removes the other's entries, and disabling removes both. Status checks the registry value before
 * it asks the scheduler. Keys opened here are closed through close_registry_key, which leaves the
 * predefined root handles alone.
 */
#include "core/autostart.h"

#include "core/system_tools.h"
#include "text/utf16.h"
#include "text/utf8.h"

namespace core::autostart {
namespace {

// The task scheduler's tool, run by its bare name so the system's own is found.
constexpr const char* schtasks = "schtasks";
// This is the first size asked for; a larger size reported back by the query replaces it.
constexpr std::uint32_t first_query_buffer = 2048;

// HKEY_CLASSES_ROOT to HKEY_CURRENT_USER_LOCAL_SETTINGS: handles that stand for the roots and are
// never opened, so never closed. A 64-bit system hands them out sign-extended.
bool is_predefined_root_key(platform::RegistryKey key) {
    std::uint64_t value = key;
    std::uint64_t low = value & 0xFFFFFFFFu;
    std::uint64_t high = value >> 32;
    // The low 32 bits must fall in the root range and the high half must be all zeros or all ones,
    // so both the zero-extended and the sign-extended forms match.
    return low >= 0x80000000u && low <= 0x80000007u && (high == 0 || high == 0xFFFFFFFFu);
}

std::string system_error(const Context& context, platform::OsCode code) {
    return context.ops.system.error_text(code);
}

// The answer has the shape {"enabled": bool, "method": text}.
Json status(bool enabled, std::string_view method) {
    Json answer = Json::object();
    answer["enabled"] = enabled;
    answer["method"] = method;
    return answer;
}

// Whether the Run key holds our value as text; every failure counts as no.
bool run_value_present(const Context& context) {
    const auto& startup = context.ops.startup;
    auto key = startup.open_key_for_reading(startup.run_key);
    if (!key) {
        return false;
    }
    bool present = false;
    std::uint32_t size = first_query_buffer;
    for (;;) {
        auto value = startup.query_value(*key, std::string(entry_name), size);
        if (value) {
            // Only the three string kinds count; a value of any other type under our name reads as
            // absent.
            present = value->type == platform::reg_sz || value->type == platform::reg_expand_sz ||
                      value->type == platform::reg_multi_sz;
            break;
        }
        // A size that does not grow would ask the same question for ever.
        if (value.error().code != platform::registry_more_data ||
            value.error().needed_size <= size) {
            break;
        }
        size = value.error().needed_size;
    }
    close_registry_key(context, *key);
    return present;
}

// Whether the task scheduler knows our task; a failure to ask counts as no, but a schtasks that
// had to be ended gives its error text.
std::expected<bool, std::string> task_present(const Context& context) {
    auto ran = run_tool(context, schtasks, {"/Query", "/TN", std::string(entry_name)});
    if (!ran) {
        if (ran.error().cut_short) {
            return std::unexpected(ran.error().text);
        }
        return false;
    }
    // Exit code 0 means the task was found, and any other code counts as absent.
    return ran->exit_code == 0;
}

CommandResult create_task(const Context& context) {
    // The Run values go first so that only the task starts the program; failures to delete them
    // are ignored.
    delete_startup_run_values(context);
    auto command = build_autostart_command(context);
    if (!command) {
        return std::unexpected(command.error());
    }
    auto ran = run_tool(context, schtasks,
                        {"/Create", "/F", "/SC", "ONLOGON", "/RL", "HIGHEST", "/TN",
                         std::string(entry_name), "/TR", *command});
    if (!ran) {
        return std::unexpected(tool_error_text(ran.error(), schtasks));
    }
    if (ran->exit_code != 0) {
        // The tool's own words, line break included, say best what went wrong.
        return std::unexpected("schtasks failed: " + context.ops.processes.decode_output(ran->err));
    }
    return Json(nullptr);
}

CommandResult write_run_value(const Context& context) {
    // The tasks go first. A schtasks run that was cut short stops here, before the registry is
    // touched.
    if (auto deleted = delete_startup_tasks(context); !deleted) {
        return std::unexpected(deleted.error());
    }
    auto key = open_run_key(context);
    if (!key) {
        return std::unexpected("Could not open startup registry key: " +
                               system_error(context, key.error()));
    }
    auto command = build_autostart_command(context);
    if (!command) {
        // The key is closed on every path out, this early return included.
        close_registry_key(context, *key);
        return std::unexpected(command.error());
    }
    // REG_SZ data is written as UTF-16 little-endian bytes with a terminator, as built by
    // registry_string_value.
    auto written = context.ops.startup.set_value(*key, std::string(entry_name), platform::reg_sz,
                                                 registry_string_value(*command));
    close_registry_key(context, *key);
    if (!written) {
        return std::unexpected("Could not write startup entry: " +
                               system_error(context, written.error()));
    }
    return Json(nullptr);
}

} // namespace

std::expected<std::string, std::string> build_autostart_command(const Context& context) {
    auto path = context.ops.startup.executable_path();
    if (!path) {
        return std::unexpected("Could not resolve exe path: " +
                               system_error(context, path.error()));
    }
    // The path is quoted so that spaces in it stay one argument, for example "C:\Apps\app.exe"
    // --autostart. Text that is not valid UTF-8 is converted lossily.
    return "\"" + text::utf8_lossy(*path) + "\" --autostart";
}

std::expected<void, std::string> delete_startup_tasks(const Context& context) {
    for (std::string_view name : all_entry_names) {
        auto ran = run_tool(context, schtasks, {"/Delete", "/TN", std::string(name), "/F"});
        // A schtasks that hangs would hang on every name.
        if (!ran && ran.error().cut_short) {
            return std::unexpected(ran.error().text);
        }
    }
    return {};
}

void delete_startup_run_values(const Context& context) {
    auto key = open_run_key(context);
    if (!key) {
        return;
    }
    for (std::string_view name : all_entry_names) {
        (void)delete_registry_value(context, *key, std::string(name));
    }
    close_registry_key(context, *key);
}

std::expected<platform::RegistryKey, platform::OsCode> open_run_key(const Context& context) {
    return context.ops.startup.create_key(context.ops.startup.run_key);
}

std::expected<void, platform::OsCode>
delete_registry_value(const Context& context, platform::RegistryKey key, const std::string& name) {
    return context.ops.startup.delete_value(key, name);
}

std::string registry_string_value(std::string_view text) {
    std::u16string units = text::utf16::from_utf8(text);
    // The terminator is counted in the data. For example, "A" becomes the units 0x0041 0x0000 and
    // then the bytes 41 00 00 00, low byte first.
    units += u'\0';
    std::string bytes;
    bytes.reserve(units.size() * 2);
    for (char16_t unit : units) {
        bytes += static_cast<char>(unit & 0xFF);
        bytes += static_cast<char>(unit >> 8);
    }
    return bytes;
}

void close_registry_key(const Context& context, platform::RegistryKey key) {
    // Root handles stand for the roots and are never opened, so closing them is skipped.
    if (is_predefined_root_key(key)) {
        return;
    }
    (void)context.ops.startup.close_key(key);
}

} // namespace core::autostart

namespace core {
namespace {

struct AutostartChoice {
    bool enabled = false;
    std::string method;
};

} // namespace

CommandResult set_autostart_command(const Context& context, const ArgReader& arguments) {
    // The fields are read in order, enabled then method, so a missing "enabled" is reported first.
    // "method" is required even when disabling.
    auto choice = arguments.record(arg("enabled", &AutostartChoice::enabled),
                                   arg("method", &AutostartChoice::method));
    if (!choice) {
        return std::unexpected(choice.error());
    }
    if (!choice->enabled) {
        // Disabling removes both kinds. Registry deletion cannot fail the command; task deletion
        // fails it only when schtasks was cut short.
        autostart::delete_startup_run_values(context);
        if (auto deleted = autostart::delete_startup_tasks(context); !deleted) {
            return std::unexpected(deleted.error());
        }
        return Json(nullptr);
    }
    if (choice->method == "task") {
        return autostart::create_task(context);
    }
    // Any method other than "task" writes the Run value.
    return autostart::write_run_value(context);
}

CommandResult get_autostart_status_command(const Context& context, const ArgReader&) {
    // The registry is checked first, so when both are present the status says "registry" and
    // schtasks is never run.
    if (autostart::run_value_present(context)) {
        return autostart::status(true, "registry");
    }
    auto task = autostart::task_present(context);
    if (!task) {
        return std::unexpected(task.error());
    }
    if (*task) {
        return autostart::status(true, "task");
    }
    // When neither is found, the status still names "registry" as the method.
    return autostart::status(false, "registry");
}

} // namespace core
