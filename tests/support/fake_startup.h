#pragma once

#include "platform/startup.h"

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace testing_support {

// A Run key in memory. Every call is written to a shared log as one line ("create <key>",
// "open-read <key>", "query <name> <buffer size>", "set <name>", "delete <name>", "close <key>"),
// and each operation can be made to fail with a code.
struct FakeStartup {
    struct State {
        std::shared_ptr<std::vector<std::string>> log =
            std::make_shared<std::vector<std::string>>();
        bool key_exists = false;
        std::map<std::string, platform::RegistryValue> values;
        std::expected<std::string, platform::OsCode> executable = "/opt/corvel/corvel-dezuro";
        std::optional<platform::OsCode> create_error;
        std::optional<platform::OsCode> open_read_error;
        std::optional<platform::OsCode> set_error;
        // When set, a query that does not fit reports this size instead of the value's.
        std::optional<std::uint32_t> reported_size;
        std::vector<platform::RegistryKey> open_keys;
        platform::RegistryKey next_key = 100;
    };
    std::shared_ptr<State> state = std::make_shared<State>();

    platform::StartupOps ops() const;
    void put(const std::string& name, std::uint32_t type, std::string data) const {
        state->key_exists = true;
        state->values[name] = {type, std::move(data)};
    }
    const std::vector<std::string>& log() const { return *state->log; }
};

} // namespace testing_support
