/*
 * Turns an OsCode into readable text using a replaceable set of message calls. It answers
 * not_a_regular_file itself and sends codes with the NTSTATUS bit to NTDLL's table. When no
 * message is found, it reports the lookup's own error instead.
 */
#include "platform/windows/error_text.h"

#include "platform/windows/wide_text.h"

#include <string_view>

namespace platform::windows {
namespace {

// For example, 0x10000005 is looked up in NTDLL as 5.
constexpr std::uint32_t ntstatus_flag = 0x1000'0000;

} // namespace

std::string system_error_text(OsCode code, const MessageCalls& calls) {
    if (code == not_a_regular_file) {
        return "not a regular file";
    }
    auto raw = static_cast<std::uint32_t>(code);
    bool from_ntdll = (raw & ntstatus_flag) != 0;
    wchar_t buffer[2048];
    std::uint32_t length =
        calls.format_message(from_ntdll, from_ntdll ? raw & ~ntstatus_flag : raw, buffer, 2048);
    if (length == 0) {
        std::uint32_t failure = calls.last_error();
        return "OS Error " + std::to_string(code) + " (FormatMessageW() returned error " +
               std::to_string(failure) + ")";
    }
    // The length is clamped to the buffer because a substituted format_message may report more
    // units than fit.
    std::wstring_view message(buffer, length < 2048 ? length : 2048);
    // A system message usually ends in "\r\n"; the loop strips such trailing blanks before the
    // code is appended.
    while (!message.empty() && std::wstring_view(L" \t\n\f\r").contains(message.back())) {
        message.remove_suffix(1);
    }
    return utf8_from_wide(message) + " (os error " + std::to_string(code) + ")";
}

std::string system_error_text(OsCode code) {
    // Built once on first call; later calls reuse the same native calls.
    static const MessageCalls calls = native_message_calls();
    return system_error_text(code, calls);
}

} // namespace platform::windows
