/*
 * Gives the startup settings their registry operations under the current user's hive, plus the
 * running program's path in UTF-8. Keys travel as the opaque RegistryKey and are cast back to HKEY
 * at each call, so a key that create_key or open_key_for_reading hands out must later be passed to
 * close_key. Every failure comes back as the registry's own status code, not a last-error value,
 * and names and data cross as UTF-8 and raw bytes.
 */
#include "platform/startup.h"

#include "platform/windows/executable_path.h"
#include "platform/windows/wide_text.h"

#include <windows.h>

#include <vector>

namespace platform {
namespace {

using windows::wide_from_utf8;

// Every registry call in this file converts the key through these two casts rather than keeping an
// HKEY anywhere.
HKEY as_hkey(RegistryKey key) {
    return reinterpret_cast<HKEY>(key);
}
RegistryKey as_key(HKEY key) {
    return reinterpret_cast<RegistryKey>(key);
}

std::expected<std::string, OsCode> executable_path() {
    auto path = windows::executable_path();
    if (!path) {
        return std::unexpected(path.error());
    }
    // An unpaired surrogate in the path becomes U+FFFD here, so the text may not name the file
    // exactly.
    return windows::utf8_from_wide(path->native());
}

// Registry calls answer with their status code; GetLastError is not set by them.
std::expected<RegistryKey, OsCode> create_key(const std::string& sub_key) {
    HKEY key = nullptr;
    DWORD disposition = 0;
    // Opens the key when it already exists and creates it otherwise; a non-volatile key survives a
    // restart.
    LSTATUS status =
        RegCreateKeyExW(HKEY_CURRENT_USER, wide_from_utf8(sub_key).c_str(), 0, nullptr,
                        REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, &key, &disposition);
    if (status != ERROR_SUCCESS) {
        return std::unexpected(static_cast<OsCode>(status));
    }
    return as_key(key);
}

std::expected<RegistryKey, OsCode> open_key_for_reading(const std::string& sub_key) {
    HKEY key = nullptr;
    LSTATUS status =
        RegOpenKeyExW(HKEY_CURRENT_USER, wide_from_utf8(sub_key).c_str(), 0, KEY_READ, &key);
    if (status != ERROR_SUCCESS) {
        return std::unexpected(static_cast<OsCode>(status));
    }
    return as_key(key);
}

std::expected<RegistryValue, RegistryQueryError>
query_value(RegistryKey key, const std::string& name, std::uint32_t buffer_size) {
    std::vector<BYTE> buffer(buffer_size);
    DWORD size = buffer_size;
    DWORD type = 0;
    LSTATUS status = RegQueryValueExW(as_hkey(key), wide_from_utf8(name).c_str(), nullptr, &type,
                                      buffer.empty() ? nullptr : buffer.data(), &size);
    // The value is larger than the buffer: size now holds the bytes it needs, which the caller can
    // pass back as buffer_size.
    if (status == ERROR_MORE_DATA) {
        return std::unexpected(RegistryQueryError{.code = registry_more_data, .needed_size = size});
    }
    if (status != ERROR_SUCCESS) {
        return std::unexpected(RegistryQueryError{.code = static_cast<OsCode>(status)});
    }
    // size is the count actually written, and the bytes are kept as stored, so a string value
    // stays in UTF-16.
    return RegistryValue{.type = type,
                         .data = std::string(reinterpret_cast<const char*>(buffer.data()), size)};
}

std::expected<void, OsCode> set_value(RegistryKey key, const std::string& name, std::uint32_t type,
                                      std::string_view data) {
    // data is written byte for byte, so it must already be in the stored form of the given type.
    LSTATUS status =
        RegSetValueExW(as_hkey(key), wide_from_utf8(name).c_str(), 0, type,
                       reinterpret_cast<const BYTE*>(data.data()), static_cast<DWORD>(data.size()));
    if (status != ERROR_SUCCESS) {
        return std::unexpected(static_cast<OsCode>(status));
    }
    return {};
}

std::expected<void, OsCode> delete_value(RegistryKey key, const std::string& name) {
    LSTATUS status = RegDeleteValueW(as_hkey(key), wide_from_utf8(name).c_str());
    if (status != ERROR_SUCCESS) {
        return std::unexpected(static_cast<OsCode>(status));
    }
    return {};
}

std::expected<void, OsCode> close_key(RegistryKey key) {
    LSTATUS status = RegCloseKey(as_hkey(key));
    if (status != ERROR_SUCCESS) {
        return std::unexpected(static_cast<OsCode>(status));
    }
    return {};
}

} // namespace

StartupOps native_startup_ops() {
    StartupOps ops;
    ops.executable_path = executable_path;
    ops.create_key = create_key;
    ops.open_key_for_reading = open_key_for_reading;
    ops.query_value = query_value;
    ops.set_value = set_value;
    ops.delete_value = delete_value;
    ops.close_key = close_key;
    return ops;
}

} // namespace platform
