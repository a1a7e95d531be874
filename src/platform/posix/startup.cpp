// The Run key's stand-in: each key the program creates is kept, with its values, in one small
// JSON file of the current user (see standin_store.h), rewritten atomically on every change. Keys
// and values are read from the file at each call, so changes made by another process are seen
// as they would be in the registry.

#include "platform/startup.h"

#include "platform/files.h"
#include "platform/posix/standin_store.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <map>
#include <mutex>
#include <unistd.h>

namespace platform {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

// Per handle: the sub-key name it was opened with and whether it may change values; set_value and
// delete_value refuse a handle that is not writable with EACCES.
struct OpenKey {
    std::string sub_key;
    bool writable = false;
};

// Every handle of the process, shared across threads behind the mutex; numbers count up from 1,
// and the counter does not hand a closed number out again.
struct KeyTable {
    std::mutex mutex;
    std::map<RegistryKey, OpenKey> keys;
    RegistryKey next = 1;
};

KeyTable& key_table() {
    static KeyTable table;
    return table;
}

// Key and value names compare without regard to ASCII letter case, as in the registry.
bool same_name(std::string_view a, std::string_view b) {
    // Names of different lengths never match; only A to Z are folded, so non-ASCII bytes must
    // match exactly, e.g. "Run" matches "rUN" but not "Runs".
    return std::ranges::equal(a, b, [](char x, char y) {
        auto lower = [](char c) {
            return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
        };
        return lower(x) == lower(y);
    });
}

// Gives the first member, in stored order, whose name matches regardless of case, or end(); its
// key keeps the file's own spelling.
Json::iterator find_named(Json& object, std::string_view name) {
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (same_name(it.key(), name)) {
            return it;
        }
    }
    return object.end();
}

std::expected<fs::path, OsCode> store_path() {
    auto folder = standins::state_folder();
    if (!folder) {
        return std::unexpected(folder.error());
    }
    return *folder / standins::run_key_file;
}

// The stand-in's file and what it holds now; a missing file holds no keys yet.
struct StoreFile {
    fs::path path;
    Json store;
};

// Malformed text (a discarded parse, since exceptions are off) or a top level that is not an
// object answers EIO; other read errors pass through.
std::expected<StoreFile, OsCode> load_store() {
    auto path = store_path();
    if (!path) {
        return std::unexpected(path.error());
    }
    auto bytes = native_file_ops().read_file(*path);
    if (!bytes) {
        // No file yet means no key yet, so the first create_key starts from an empty object.
        if (bytes.error() == ENOENT) {
            return StoreFile{*path, Json::object()};
        }
        return std::unexpected(bytes.error());
    }
    Json store = Json::parse(*bytes, nullptr, false);
    if (store.is_discarded() || !store.is_object()) {
        return std::unexpected(EIO);
    }
    return StoreFile{*path, std::move(store)};
}

std::expected<void, OsCode> save_store(const fs::path& path, const Json& store) {
    return native_file_ops().write_file_atomically(path, store.dump(2) + "\n");
}

// Data is kept as lowercase hex so that any bytes, NUL included, fit in a JSON string: the bytes
// 0x43 0x3A give "433a".
std::string to_hex(std::string_view bytes) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string hex;
    for (unsigned char byte : bytes) {
        hex += digits[byte >> 4];
        hex += digits[byte & 0x0f];
    }
    return hex;
}

// Either letter case is read; an odd length or a character that is not a hex digit answers EIO,
// e.g. "4A3a" gives 0x4A 0x3A.
std::expected<std::string, OsCode> from_hex(const std::string& hex) {
    auto digit = [](char c) -> int {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        return -1;
    };
    if (hex.size() % 2 != 0) {
        return std::unexpected(EIO);
    }
    std::string bytes;
    for (std::size_t i = 0; i < hex.size(); i += 2) {
        int high = digit(hex[i]);
        int low = digit(hex[i + 1]);
        if (high < 0 || low < 0) {
            return std::unexpected(EIO);
        }
        bytes += static_cast<char>(high * 16 + low);
    }
    return bytes;
}

// Does not look at the file; callers check for the key or create it first.
RegistryKey add_handle(const std::string& sub_key, bool writable) {
    auto& table = key_table();
    std::lock_guard lock(table.mutex);
    RegistryKey key = table.next++;
    table.keys[key] = OpenKey{sub_key, writable};
    return key;
}

// Copies the record out so that the lock is not held during file work; an unknown or closed handle
// answers EBADF.
std::expected<OpenKey, OsCode> find_handle(RegistryKey key) {
    auto& table = key_table();
    std::lock_guard lock(table.mutex);
    auto it = table.keys.find(key);
    if (it == table.keys.end()) {
        return std::unexpected(EBADF);
    }
    return it->second;
}

std::expected<std::string, OsCode> executable_path() {
    std::string path(PATH_MAX, '\0');
    for (;;) {
        // readlink adds no NUL and cuts a long target to fit the buffer, so a length equal to the
        // buffer size may be cut short: with 4096 bytes, reading 4096 means a retry with 8192.
        ssize_t length = ::readlink("/proc/self/exe", path.data(), path.size());
        if (length < 0) {
            return std::unexpected(errno);
        }
        if (static_cast<std::size_t>(length) < path.size()) {
            path.resize(static_cast<std::size_t>(length));
            return path;
        }
        path.resize(path.size() * 2);
    }
}

std::expected<RegistryKey, OsCode> create_key(const std::string& sub_key) {
    auto file = load_store();
    if (!file) {
        return std::unexpected(file.error());
    }
    // An existing key, under any spelling, is opened without rewriting the file; a new key is
    // saved before a handle is given out, so a failed save gives no handle.
    if (find_named(file->store, sub_key) == file->store.end()) {
        file->store[sub_key] = Json::object();
        if (auto saved = save_store(file->path, file->store); !saved) {
            return std::unexpected(saved.error());
        }
    }
    return add_handle(sub_key, true);
}

std::expected<RegistryKey, OsCode> open_key_for_reading(const std::string& sub_key) {
    auto file = load_store();
    if (!file) {
        return std::unexpected(file.error());
    }
    // A missing key answers registry_not_found, and nothing is written.
    if (find_named(file->store, sub_key) == file->store.end()) {
        return std::unexpected(registry_not_found);
    }
    return add_handle(sub_key, false);
}

// The store and the entry of an open key's values, read fresh from the file.
struct KeyValues {
    fs::path path;
    Json store;
    std::string key_name;
    bool writable = false;
};

std::expected<KeyValues, OsCode> load_key(RegistryKey key) {
    auto handle = find_handle(key);
    if (!handle) {
        return std::unexpected(handle.error());
    }
    auto file = load_store();
    if (!file) {
        return std::unexpected(file.error());
    }
    auto entry = find_named(file->store, handle->sub_key);
    // A key removed while open behaves like one without values.
    if (entry == file->store.end() || !entry->is_object()) {
        return std::unexpected(registry_not_found);
    }
    // The file's own spelling, so that callers index the store exactly even when the handle was
    // opened with other letter case.
    std::string key_name = entry.key();
    return KeyValues{std::move(file->path), std::move(file->store), std::move(key_name),
                     handle->writable};
}

std::expected<RegistryValue, RegistryQueryError>
query_value(RegistryKey key, const std::string& name, std::uint32_t buffer_size) {
    auto values = load_key(key);
    if (!values) {
        return std::unexpected(RegistryQueryError{values.error()});
    }
    Json& entries = values->store[values->key_name];
    auto value = find_named(entries, name);
    if (value == entries.end() || !value->is_object()) {
        return std::unexpected(RegistryQueryError{registry_not_found});
    }
    // A missing type, or one that is not an unsigned number, reads as 0; only the data must be
    // well formed.
    auto type = value->value("type", Json()).is_number_unsigned()
                    ? value->at("type").get<std::uint32_t>()
                    : std::uint32_t{0};
    auto data_hex = value->value("data", Json());
    if (!data_hex.is_string()) {
        return std::unexpected(RegistryQueryError{EIO});
    }
    auto data = from_hex(data_hex.get<std::string>());
    if (!data) {
        return std::unexpected(RegistryQueryError{data.error()});
    }
    // Counts decoded bytes, not hex digits: with buffer_size 4, a 6-byte value answers
    // registry_more_data with needed_size 6, while 4 bytes fit.
    if (data->size() > buffer_size) {
        return std::unexpected(
            RegistryQueryError{registry_more_data, static_cast<std::uint32_t>(data->size())});
    }
    return RegistryValue{type, std::move(*data)};
}

std::expected<void, OsCode> set_value(RegistryKey key, const std::string& name, std::uint32_t type,
                                      std::string_view data) {
    auto values = load_key(key);
    if (!values) {
        return std::unexpected(values.error());
    }
    // Checked before any change, so a read-only handle leaves the file as it was.
    if (!values->writable) {
        return std::unexpected(EACCES);
    }
    Json& entries = values->store[values->key_name];
    Json entry = {{"type", type}, {"data", to_hex(data)}};
    // Replacing in place keeps the stored spelling and position; a new value goes at the end under
    // the caller's spelling.
    if (auto existing = find_named(entries, name); existing != entries.end()) {
        *existing = std::move(entry);
    } else {
        entries[name] = std::move(entry);
    }
    return save_store(values->path, values->store);
}

std::expected<void, OsCode> delete_value(RegistryKey key, const std::string& name) {
    auto values = load_key(key);
    if (!values) {
        return std::unexpected(values.error());
    }
    if (!values->writable) {
        return std::unexpected(EACCES);
    }
    Json& entries = values->store[values->key_name];
    auto existing = find_named(entries, name);
    if (existing == entries.end()) {
        return std::unexpected(registry_not_found);
    }
    // Erased by the stored spelling, because erase by name compares exactly.
    entries.erase(existing.key());
    return save_store(values->path, values->store);
}

std::expected<void, OsCode> close_key(RegistryKey key) {
    auto& table = key_table();
    std::lock_guard lock(table.mutex);
    // Only the handle goes; the file is untouched, and a second close of the same handle answers
    // EBADF.
    if (table.keys.erase(key) == 0) {
        return std::unexpected(EBADF);
    }
    return {};
}

} // namespace

StartupOps native_startup_ops() {
    // run_key keeps its default Run-key path.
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
