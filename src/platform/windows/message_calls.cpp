#include "platform/windows/message_calls.h"

#include <windows.h>

#include <cstring>

namespace platform::windows {

// Binds each MessageCalls member to the matching Win32 or C runtime call, so system_error_text can
// be tested against substitutes.
MessageCalls native_message_calls() {
    return MessageCalls{
        .format_message =
            [](bool from_ntdll, std::uint32_t code, wchar_t* buffer, std::uint32_t units) {
                DWORD flags = FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS;
                HMODULE source = nullptr;
                if (from_ntdll) {
                    // GetModuleHandleW does not load the library; if NTDLL is not mapped, 0 is
                    // returned, and the caller then reads last_error.
                    source = GetModuleHandleW(L"NTDLL.DLL");
                    if (source == nullptr) {
                        return std::uint32_t{0};
                    }
                    flags |= FORMAT_MESSAGE_FROM_HMODULE;
                }
                // Language 0 lets the system pick the language. The result is the count of units
                // written, or 0 when no message exists.
                return static_cast<std::uint32_t>(
                    FormatMessageW(flags, source, code, 0, buffer, units, nullptr));
            },
        .last_error = [] { return static_cast<std::uint32_t>(GetLastError()); },
        .wide_to_utf8 =
            [](const wchar_t* units, int count, char* out, int out_size) {
                // With out_size 0 this returns the bytes needed rather than converting.
                return WideCharToMultiByte(CP_UTF8, 0, units, count, out, out_size, nullptr,
                                           nullptr);
            },
        .c_runtime_message = [](int code) -> const char* { return std::strerror(code); },
    };
}

} // namespace platform::windows
