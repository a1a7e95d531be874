#pragma once
// The Win32 calls that error messages are made with, as a record so that tests can answer for
// the system where Wine cannot (NTDLL's message table, over-long messages).

#include <cstdint>
#include <functional>

namespace platform::windows {

struct MessageCalls {
    // FormatMessageW with FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, language 0,
    // no arguments; with from_ntdll the code is looked up in NTDLL's message table instead.
    // Gives the units written without a terminator, 0 on failure.
    std::function<std::uint32_t(bool from_ntdll, std::uint32_t code, wchar_t* buffer,
                                std::uint32_t units)>
        format_message;
    std::function<std::uint32_t()> last_error;
    // WideCharToMultiByte(CP_UTF8, 0, ...): the bytes written, 0 on failure.
    std::function<int(const wchar_t* units, int count, char* out, int out_size)> wide_to_utf8;
    // The C runtime's strerror; may give nullptr.
    std::function<const char*(int code)> c_runtime_message;
};

MessageCalls native_message_calls();

} // namespace platform::windows
