#pragma once

#include "platform/windows/message_calls.h"

#include <cstdint>
#include <string>

namespace platform::windows {

// The message of the clipboard's "OSError({code}): {message}" texts: at most 256 bytes of
// UTF-8, cut at the system message's first line end; "<Truncated>" when the message does not
// fit, the C runtime's text when the system has none.
std::string system_error_message(std::uint32_t code, const MessageCalls& calls);
std::string system_error_message(std::uint32_t code);

} // namespace platform::windows
