/*
 * Starts a tool without waiting for it, giving the child inheritable copies of the host's standard
 * handles when the host has any. prepare_child supplies the program path and the command line, and
 * its error text is turned into a system error code. Copies are made, used by CreateProcessW and
 * closed again while inheritable_handles_lock is held. Every handle this function opens is closed
 * before it returns, on success and on failure.
 */
#include "platform/windows/detached_start.h"

#include "platform/windows/child_start.h"

#include <windows.h>

#include <array>

namespace platform::windows {

std::expected<void, OsCode> start_detached(const std::string& tool,
                                           const std::vector<std::string>& arguments) {
    auto child = prepare_child(tool, arguments);
    if (!child) {
        // Only the exact text "program not found" maps to ERROR_FILE_NOT_FOUND; any other
        // preparation error becomes ERROR_INVALID_PARAMETER.
        bool not_found = child.error() == "program not found";
        return std::unexpected(
            static_cast<OsCode>(not_found ? ERROR_FILE_NOT_FOUND : ERROR_INVALID_PARAMETER));
    }

    // The guard stays held until return, so the inheritable copies exist only inside the locked
    // span.
    std::lock_guard guard(inheritable_handles_lock());
    // The host's standard handles are not inheritable themselves (a tray program usually has
    // none); inheritable copies pass them on without changing the host's own.
    std::array<HANDLE, 3> copies{};
    std::array<DWORD, 3> which{STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE};
    bool any = false;
    for (std::size_t i = 0; i < which.size(); ++i) {
        HANDLE own = GetStdHandle(which[i]);
        if (own != nullptr && own != INVALID_HANDLE_VALUE &&
            DuplicateHandle(GetCurrentProcess(), own, GetCurrentProcess(), &copies[i], 0, TRUE,
                            DUPLICATE_SAME_ACCESS)) {
            any = true;
        } else {
            // A null entry marks a stream the child gets no handle for, and the closing loop skips
            // it.
            copies[i] = nullptr;
        }
    }
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    if (any) {
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdInput = copies[0];
        startup.hStdOutput = copies[1];
        startup.hStdError = copies[2];
    }
    PROCESS_INFORMATION info{};
    // CreateProcessW may write into the command-line buffer, so it gets a mutable copy rather than
    // the prepared string.
    std::wstring command_line = child->command_line;
    // Handles are inherited only when at least one copy exists; otherwise the child starts with no
    // standard handles passed.
    BOOL started = CreateProcessW(child->program.c_str(), command_line.data(), nullptr, nullptr,
                                  any ? TRUE : FALSE, 0, nullptr, nullptr, &startup, &info);
    // Read before the CloseHandle calls below, which could overwrite the thread's last error.
    DWORD failure = started ? 0 : GetLastError();
    for (HANDLE copy : copies) {
        if (copy != nullptr) {
            CloseHandle(copy);
        }
    }
    if (!started) {
        return std::unexpected(static_cast<OsCode>(failure));
    }
    // Nothing is waited for, so both handles are dropped at once and the child runs on alone.
    CloseHandle(info.hThread);
    CloseHandle(info.hProcess);
    return {};
}

} // namespace platform::windows
