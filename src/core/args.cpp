/*
 * Reads typed values from a command's JSON arguments and builds their error texts. Each reader
 * goes through required, which rejects a bytes payload and then a missing key, before the reader
 * checks the value's type. failure puts the key and command name before every detail, and
 * describe_json_value words the unexpected value.
 */
#include "core/args.h"

#include <charconv>
#include <limits>

namespace core {
namespace {

std::string float_text(double value) {
    // Fixed notation of the largest double has 309 integer digits, so 400 characters hold any
    // value.
    char buffer[400];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
    std::string text(buffer, result.ptr);
    // ".0" is added only when the text has no point and is neither "nan" nor "inf". So 12 gives
    // "12.0", while 12.5 and -inf stay as they are.
    if (text.find_first_of(".ni") == std::string::npos) {
        text += ".0";
    }
    return text;
}

std::string quoted(const std::string& text) {
    // Only the quote, the backslash, newline, carriage return and tab are escaped; every other
    // character, control characters included, passes through unchanged.
    std::string out = "\"";
    for (char c : text) {
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            out += c;
        }
    }
    return out + "\"";
}

std::string invalid_type(const Json& value, std::string_view expected) {
    return "invalid type: " + describe_json_value(value) + ", expected " + std::string(expected);
}

} // namespace

std::string describe_json_value(const Json& value) {
    switch (value.type()) {
    case Json::value_t::null:
        return "null";
    case Json::value_t::boolean:
        return std::string("boolean `") + (value.get<bool>() ? "true" : "false") + "`";
    // Signed and unsigned integers are stored apart, and both are worded "integer".
    case Json::value_t::number_integer:
        return "integer `" + std::to_string(value.get<std::int64_t>()) + "`";
    case Json::value_t::number_unsigned:
        return "integer `" + std::to_string(value.get<std::uint64_t>()) + "`";
    case Json::value_t::number_float:
        return "floating point `" + float_text(value.get<double>()) + "`";
    case Json::value_t::string:
        return "string " + quoted(value.get<std::string>());
    case Json::value_t::array:
        return "sequence";
    case Json::value_t::binary:
        return "byte array";
    // Objects, and any type not listed above, are worded "map".
    default:
        return "map";
    }
}

ArgReader::ArgReader(std::string_view command, const Json& arguments, bool bytes_payload)
    : command_(command), arguments_(arguments), bytes_payload_(bytes_payload) {}

// For example, failure("id", "x") for command `open` gives "invalid args `id` for command `open`:
// x".
std::string ArgReader::failure(std::string_view key, const std::string& detail) const {
    return "invalid args `" + std::string(key) + "` for command `" + command_ + "`: " + detail;
}

const Json* ArgReader::lookup(std::string_view key) const {
    // Arguments that are not an object behave as an object with no keys, so every required read
    // reports the key as missing.
    if (!arguments_.is_object()) {
        return nullptr;
    }
    auto found = arguments_.find(key);
    return found == arguments_.end() ? nullptr : &*found;
}

std::expected<const Json*, std::string> ArgReader::required(std::string_view key) const {
    // A bytes payload fails before any lookup, so even a present key is refused. The detail
    // repeats the command and the key after the prefix.
    if (bytes_payload_) {
        return std::unexpected(failure(key, "command " + command_ + " expected a value for key " +
                                                std::string(key) +
                                                " but the IPC call used a bytes payload"));
    }
    const Json* found = lookup(key);
    if (!found) {
        return std::unexpected(
            failure(key, "command " + command_ + " missing required key " + std::string(key)));
    }
    return found;
}

std::expected<std::string, std::string> ArgReader::text(std::string_view key) const {
    auto found = required(key);
    if (!found) {
        return std::unexpected(found.error());
    }
    if (!(*found)->is_string()) {
        return std::unexpected(failure(key, invalid_type(**found, "a string")));
    }
    return (*found)->get<std::string>();
}

std::expected<std::optional<std::string>, std::string>
ArgReader::optional_text(std::string_view key) const {
    auto found = required(key);
    if (!found) {
        // A missing key or a null value reads as no text. A bytes payload stays an error, because
        // there are no named keys to be absent.
        if (bytes_payload_) {
            return std::unexpected(found.error());
        }
        return std::optional<std::string>{};
    }
    if ((*found)->is_null()) {
        return std::optional<std::string>{};
    }
    if (!(*found)->is_string()) {
        return std::unexpected(failure(key, invalid_type(**found, "a string")));
    }
    return std::optional<std::string>{(*found)->get<std::string>()};
}

std::expected<bool, std::string> ArgReader::boolean(std::string_view key) const {
    auto found = required(key);
    if (!found) {
        return std::unexpected(found.error());
    }
    if (!(*found)->is_boolean()) {
        return std::unexpected(failure(key, invalid_type(**found, "a boolean")));
    }
    return (*found)->get<bool>();
}

std::expected<std::uint32_t, std::string> ArgReader::u32(std::string_view key) const {
    auto found = required(key);
    if (!found) {
        return std::unexpected(found.error());
    }
    const Json& value = **found;
    if (!value.is_number_integer()) { // covers signed and unsigned integers, not floats
        return std::unexpected(failure(key, invalid_type(value, "u32")));
    }
    // Integers held signed and unsigned are checked apart. -1 fails, 4294967296 fails, and
    // 4294967295 passes.
    bool in_range =
        value.is_number_unsigned()
            ? value.get<std::uint64_t>() <= std::numeric_limits<std::uint32_t>::max()
            : value.get<std::int64_t>() >= 0 &&
                  value.get<std::int64_t>() <= std::numeric_limits<std::uint32_t>::max();
    if (!in_range) {
        return std::unexpected(
            failure(key, "invalid value: " + describe_json_value(value) + ", expected u32"));
    }
    // The range check leaves only 0 to 4294967295 here, so reading as uint64 keeps the number for
    // both signed and unsigned storage.
    return static_cast<std::uint32_t>(value.get<std::uint64_t>());
}

} // namespace core
