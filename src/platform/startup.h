#pragma once

#include "system.h"

#include <cstdint>
#include <expected>
#include <functional>
#include <string>
#include <string_view>

namespace platform {

// An open registry key as the system hands it out (an HKEY on Windows); only meaningful to the
// StartupOps that gave it.
using RegistryKey = std::uintptr_t;

// Registry value types (the system's REG_* numbers).
inline constexpr std::uint32_t reg_sz = 1;
inline constexpr std::uint32_t reg_expand_sz = 2;
inline constexpr std::uint32_t reg_dword = 4;
inline constexpr std::uint32_t reg_multi_sz = 7;

// Native codes the registry answers with, the same on every system so that core can tell them.
inline constexpr OsCode registry_not_found = 2;   // ERROR_FILE_NOT_FOUND
inline constexpr OsCode registry_more_data = 234; // ERROR_MORE_DATA

struct RegistryValue {
    std::uint32_t type = 0;
    std::string data; // the value's raw bytes, exactly as many as the system stored
};

struct RegistryQueryError {
    OsCode code = 0;
    // With registry_more_data: the buffer size, in bytes, the value needs.
    std::uint32_t needed_size = 0;
};

// Start-up entry operations: the running executable's path and the per-user Run key.
struct StartupOps {
    // The Run key's path under the current user's root key. Tests point it at a scratch key.
    std::string run_key = "Software\\Microsoft\\Windows\\CurrentVersion\\Run";

    // The full path of the running executable as text: UTF-8 on Windows, with unpaired
    // surrogates as U+FFFD; the file name's bytes elsewhere.
    std::function<std::expected<std::string, OsCode>()> executable_path;

    // Opens the current user's sub-key with all access, creating it when missing.
    std::function<std::expected<RegistryKey, OsCode>(const std::string& sub_key)> create_key;
    // Opens the current user's sub-key for reading only; a missing key is not created.
    std::function<std::expected<RegistryKey, OsCode>(const std::string& sub_key)>
        open_key_for_reading;
    // Reads a value into a buffer of buffer_size bytes. A value that does not fit answers
    // registry_more_data with the size it needs; a missing value answers registry_not_found.
    std::function<std::expected<RegistryValue, RegistryQueryError>(
        RegistryKey key, const std::string& name, std::uint32_t buffer_size)>
        query_value;
    // Sets (creates or replaces) a value; the data's size is what the system stores.
    std::function<std::expected<void, OsCode>(RegistryKey key, const std::string& name,
                                              std::uint32_t type, std::string_view data)>
        set_value;
    std::function<std::expected<void, OsCode>(RegistryKey key, const std::string& name)>
        delete_value;
    std::function<std::expected<void, OsCode>(RegistryKey key)> close_key;
};

StartupOps native_startup_ops();

} // namespace platform
