#pragma once
// Reading a command's named arguments. Each read either gives the value or the complete
// argument error text, so a command body stops at the first argument it cannot read.

#include "core/json.h"

#include <concepts>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace core {

// One named argument and the member of a record it fills (see ArgReader::record).
template <typename Record, typename Value> struct ArgField {
    std::string_view key;
    Value Record::*member;
};

template <typename Record, typename Value>
constexpr ArgField<Record, Value> arg(std::string_view key, Value Record::*member) {
    return {key, member};
}

class ArgReader {
  public:
    // An arguments value that is not an object counts as an object without keys.
    ArgReader(std::string_view command, const Json& arguments, bool bytes_payload = false);

    std::expected<std::string, std::string> text(std::string_view key) const;
    std::expected<std::optional<std::string>, std::string>
    optional_text(std::string_view key) const;
    std::expected<bool, std::string> boolean(std::string_view key) const;
    std::expected<std::uint32_t, std::string> u32(std::string_view key) const;

    // Reads a whole record, field after field in the order given: the first argument that cannot
    // be read gives its error and the rest are left unread. A member's type picks its reader:
    // std::string text, std::optional<std::string> optional_text, bool boolean, std::uint32_t u32.
    template <typename Record, typename... Values>
    std::expected<Record, std::string> record(ArgField<Record, Values>... fields) const {
        Record result{};
        std::string error;
        auto read_into_record = [&]<typename Value>(ArgField<Record, Value> field) {
            auto value = read<Value>(field.key);
            if (!value) {
                error = std::move(value.error());
                return false;
            }
            result.*field.member = std::move(*value);
            return true;
        };
        if (!(read_into_record(fields) && ...)) {
            return std::unexpected(std::move(error));
        }
        return result;
    }

  private:
    template <typename Value> std::expected<Value, std::string> read(std::string_view key) const {
        if constexpr (std::same_as<Value, std::string>) {
            return text(key);
        } else if constexpr (std::same_as<Value, std::optional<std::string>>) {
            return optional_text(key);
        } else if constexpr (std::same_as<Value, bool>) {
            return boolean(key);
        } else {
            static_assert(std::same_as<Value, std::uint32_t>, "no reader for this member type");
            return u32(key);
        }
    }

    std::string failure(std::string_view key, const std::string& detail) const;
    const Json* lookup(std::string_view key) const;
    // The value under a key that must be present, or the missing-key or bytes-payload error.
    std::expected<const Json*, std::string> required(std::string_view key) const;

    std::string command_;
    const Json& arguments_;
    bool bytes_payload_;
};

// How the JSON reader words a value it did not expect: null, boolean `true`, integer `5`,
// floating point `12.5`, string "x", sequence, map.
std::string describe_json_value(const Json& value);

} // namespace core
