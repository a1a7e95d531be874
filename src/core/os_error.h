#pragma once
// The operating-system error value the clipboard's failures carry, with a display of its own:
// "OSError({code}): {message}".

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace core {

// A code as GetLastError gives it, in the one category there is, the system's.
struct OsError {
    std::uint32_t code = 0;
};

inline constexpr std::string_view os_error_category = "OSError";

// Gives the system's message for a code.
using SystemErrorMessage = std::function<std::string(std::uint32_t code)>;

// The category's name, the code as a signed 32-bit decimal in parentheses, ": " and the message.
std::string os_error_display(OsError error, const SystemErrorMessage& system_error_message);

bool os_error_equals(OsError a, OsError b);

// Codes after which the operation may be tried again: WSAEWOULDBLOCK, ERROR_NO_PROC_SLOTS and
// EAGAIN.
bool is_would_block_error(std::uint32_t code);

} // namespace core
