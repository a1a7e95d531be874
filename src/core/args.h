#pragma once
// Reading a command's named arguments. Each read either gives the value or the complete
// argument error text, so a command body stops at the first argument it cannot read.

#include "core/json.h"

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace core {

class ArgReader {
  public:
    // An arguments value that is not an object counts as an object without keys.
    ArgReader(std::string_view command, const Json& arguments, bool bytes_payload = false);

    std::expected<std::string, std::string> text(std::string_view key) const;
    std::expected<std::optional<std::string>, std::string>
    optional_text(std::string_view key) const;
    std::expected<bool, std::string> boolean(std::string_view key) const;
    std::expected<std::uint32_t, std::string> u32(std::string_view key) const;

  private:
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
