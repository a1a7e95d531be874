#include "platform/windows/executable_path.h"

#include <windows.h>

#include <string>

namespace platform::windows {

std::expected<std::filesystem::path, OsCode> executable_path() {
    // Paths may exceed MAX_PATH; a full buffer means the name was cut, so try a larger one.
    std::wstring buffer(MAX_PATH, L'\0');
    for (;;) {
        DWORD length =
            GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (length == 0) {
            return std::unexpected(static_cast<OsCode>(GetLastError()));
        }
        if (length < buffer.size()) {
            buffer.resize(length);
            return std::filesystem::path(buffer);
        }
        if (buffer.size() >= 32768) {
            return std::unexpected(static_cast<OsCode>(ERROR_INSUFFICIENT_BUFFER));
        }
        buffer.resize(buffer.size() * 2);
    }
}

} // namespace platform::windows
