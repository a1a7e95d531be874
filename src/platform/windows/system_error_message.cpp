/*
 * Turns a system error code into a one-line UTF-8 message. The code asks MessageCalls for the wide
 * system text in up to 512 units, converts it into at most 256 bytes of UTF-8 and cuts it at the
 * first carriage return or null. When the system has no text for the code, the C runtime's text is
 * used instead, and other failures give fixed texts.
 */
#include "platform/windows/system_error_message.h"

#include "platform/windows/wide_text.h"

#include <array>
#include <cstring>
#include <string_view>

namespace platform::windows {
namespace {

constexpr std::uint32_t error_insufficient_buffer = 122;
constexpr std::uint32_t error_mr_mid_not_found = 317;
constexpr std::size_t message_bytes = 256;
constexpr std::uint32_t message_units = 512;

std::string operation_failed(std::uint32_t code) {
    return code == 0 ? "Success" : "Operation failed";
}

bool is_valid_utf8(std::string_view bytes) {
    // Invalid bytes turn into U+FFFD on the way through UTF-16, so the round trip matches only
    // valid UTF-8; a lone 0xFF byte comes back as three bytes.
    return utf8_from_wide(wide_from_utf8(bytes)) == bytes;
}

std::string c_runtime_message(std::uint32_t code, const MessageCalls& calls) {
    const char* text = calls.c_runtime_message(static_cast<int>(code));
    if (text != nullptr) {
        std::string_view message(text, strnlen(text, message_bytes));
        if (is_valid_utf8(message)) {
            return std::string(message);
        }
    }
    return operation_failed(code);
}

} // namespace

std::string system_error_message(std::uint32_t code, const MessageCalls& calls) {
    std::array<wchar_t, message_units> units{};
    std::uint32_t length = calls.format_message(false, code, units.data(), message_units);
    if (length == 0) {
        switch (calls.last_error()) {
        case error_insufficient_buffer:
            // The whole buffer is taken as the message; if it needs more than 256 bytes of UTF-8,
            // the result is "<Truncated>".
            length = message_units;
            break;
        case error_mr_mid_not_found:
            return c_runtime_message(code, calls);
        default:
            return "Failed to format error into utf-8";
        }
    }
    std::array<char, message_bytes> bytes{};
    int written = calls.wide_to_utf8(units.data(), static_cast<int>(length), bytes.data(),
                                     static_cast<int>(bytes.size()));
    if (written <= 0) {
        if (calls.last_error() == error_insufficient_buffer) {
            return "<Truncated>";
        }
        return operation_failed(code);
    }
    std::string_view message(bytes.data(), static_cast<std::size_t>(written));
    // The message ends at its first null or carriage return, so "The file is missing.\r\n" keeps
    // only "The file is missing.".
    return std::string(message.substr(0, message.find_first_of(std::string_view("\0\r", 2))));
}

std::string system_error_message(std::uint32_t code) {
    static const MessageCalls calls = native_message_calls();
    return system_error_message(code, calls);
}

} // namespace platform::windows
