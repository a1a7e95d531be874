/*
 * Builds a platform::StartupOps table that imitates a registry key over FakeStartup's shared
 * State. create_key makes the key exist, values live in a map, and each create or open hands out a
 * new handle from next_key, which close_key must take back. Every operation appends its log line
 * before anything else, so failed calls are logged too.
 */
#include "support/fake_startup.h"

#include <algorithm>
#include <cerrno>

namespace testing_support {

platform::StartupOps FakeStartup::ops() const {
    platform::StartupOps ops;
    // Each lambda holds its own copy of the shared_ptr, so the ops outlive the FakeStartup that
    // made them.
    auto s = state;
    ops.executable_path = [s] { return s->executable; };
    ops.create_key =
        [s](const std::string& sub_key) -> std::expected<platform::RegistryKey, platform::OsCode> {
        s->log->push_back("create " + sub_key);
        // A scripted create error returns before key_exists is set, so a failed create leaves the
        // key absent.
        if (s->create_error) {
            return std::unexpected(*s->create_error);
        }
        s->key_exists = true;
        s->open_keys.push_back(s->next_key);
        // Handles count up from next_key, so the first open gives 100, the next 101, and so on.
        return s->next_key++;
    };
    ops.open_key_for_reading =
        [s](const std::string& sub_key) -> std::expected<platform::RegistryKey, platform::OsCode> {
        s->log->push_back("open-read " + sub_key);
        if (s->open_read_error) {
            return std::unexpected(*s->open_read_error);
        }
        // Reading fails with not-found until create_key or put has made the key.
        if (!s->key_exists) {
            return std::unexpected(platform::registry_not_found);
        }
        s->open_keys.push_back(s->next_key);
        return s->next_key++;
    };
    // The handle is ignored, so every open handle sees the same values.
    ops.query_value = [s](platform::RegistryKey, const std::string& name, std::uint32_t size)
        -> std::expected<platform::RegistryValue, platform::RegistryQueryError> {
        s->log->push_back("query " + name + " " + std::to_string(size));
        auto it = s->values.find(name);
        if (it == s->values.end()) {
            return std::unexpected(platform::RegistryQueryError{platform::registry_not_found});
        }
        // A value larger than the buffer fails with more_data and the needed size: a 10-byte value
        // queried with 8 reports 10, or reported_size when it is set.
        if (it->second.data.size() > size) {
            auto needed =
                s->reported_size.value_or(static_cast<std::uint32_t>(it->second.data.size()));
            return std::unexpected(
                platform::RegistryQueryError{platform::registry_more_data, needed});
        }
        return it->second;
    };
    ops.set_value = [s](platform::RegistryKey, const std::string& name, std::uint32_t type,
                        std::string_view data) -> std::expected<void, platform::OsCode> {
        s->log->push_back("set " + name);
        if (s->set_error) {
            return std::unexpected(*s->set_error);
        }
        s->values[name] = {type, std::string(data)};
        return {};
    };
    ops.delete_value = [s](platform::RegistryKey,
                           const std::string& name) -> std::expected<void, platform::OsCode> {
        s->log->push_back("delete " + name);
        // erase returns 0 when no value has the name, which gives not-found.
        if (s->values.erase(name) == 0) {
            return std::unexpected(platform::registry_not_found);
        }
        return {};
    };
    ops.close_key = [s](platform::RegistryKey key) -> std::expected<void, platform::OsCode> {
        s->log->push_back("close");
        // Closing a handle that is not open, including one already closed, fails with EBADF.
        auto it = std::ranges::find(s->open_keys, key);
        if (it == s->open_keys.end()) {
            return std::unexpected(EBADF);
        }
        s->open_keys.erase(it);
        return {};
    };
    return ops;
}

} // namespace testing_support
