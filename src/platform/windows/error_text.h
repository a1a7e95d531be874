#pragma once

#include "platform/system.h"
#include "platform/windows/message_calls.h"

#include <string>

namespace platform::windows {

// "{message} (os error {code})", the message without its trailing blanks and line ends, or
// "OS Error {code} (FormatMessageW() returned error {error})" when the system has no message.
// A code carrying the NTSTATUS bit is looked up in NTDLL's table without that bit.
std::string system_error_text(OsCode code, const MessageCalls& calls);
std::string system_error_text(OsCode code);

} // namespace platform::windows
