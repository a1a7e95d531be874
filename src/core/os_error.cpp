#include "core/os_error.h"

namespace core {

std::string os_error_display(OsError error, const SystemErrorMessage& system_error_message) {
    return std::string(os_error_category) + "(" +
           std::to_string(static_cast<std::int32_t>(error.code)) +
           "): " + system_error_message(error.code);
}

// Only the system category exists, so equal codes are equal errors.
bool os_error_equals(OsError a, OsError b) {
    return a.code == b.code;
}

bool is_would_block_error(std::uint32_t code) {
    return code == 10035 || code == 140 || code == 11;
}

} // namespace core
