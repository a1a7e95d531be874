/*
 * Fills in the Windows desktop operations: the clipboard calls wrapped as plain functions over
 * integer handles, addresses opened through a detached explorer.exe, and the default window icon
 * loader. Each clipboard call casts its std::uintptr_t back to the Win32 handle type, so the users
 * of ClipboardCalls deal only in integers.
 */
#include "platform/desktop.h"

#include "platform/windows/detached_start.h"
#include "platform/windows/system_error_message.h"
#include "platform/windows/window_icon.h"

#include <windows.h>

#include <shellapi.h>

namespace platform {
namespace {

ClipboardCalls clipboard_calls() {
    return ClipboardCalls{
        .open = [] { return OpenClipboard(nullptr) != FALSE; },
        .file_drop_data =
            [] { return reinterpret_cast<std::uintptr_t>(GetClipboardData(CF_HDROP)); },
        .lock =
            [](std::uintptr_t handle) {
                // A failed GlobalLock gives a null pointer, which arrives here as 0.
                return reinterpret_cast<std::uintptr_t>(
                    GlobalLock(reinterpret_cast<HGLOBAL>(handle)));
            },
        .unlock = [](std::uintptr_t handle) { GlobalUnlock(reinterpret_cast<HGLOBAL>(handle)); },
        .drag_query_file =
            [](std::uintptr_t drop, std::uint32_t index, char16_t* buffer,
               std::uint32_t buffer_units) {
                // DragQueryFileW answers the number of characters copied, not counting the
                // terminating NUL; char16_t and wchar_t are both UTF-16 units on Windows, so the
                // cast keeps the layout.
                return static_cast<std::uint32_t>(
                    DragQueryFileW(reinterpret_cast<HDROP>(drop), index,
                                   reinterpret_cast<wchar_t*>(buffer), buffer_units));
            },
        .impersonate_anonymous_token =
            [] { return ImpersonateAnonymousToken(GetCurrentThread()) != FALSE; },
        .close = [] { return CloseClipboard() != FALSE; },
        .revert_to_self = [] { RevertToSelf(); },
        .last_error = [] { return static_cast<std::uint32_t>(GetLastError()); },
        .yield = [] { Sleep(0); },
        .system_error_message =
            [](std::uint32_t code) { return windows::system_error_message(code); },
    };
}

// The address goes to explorer.exe, which hands it to the user's browser.
std::expected<void, OsCode> open_url(const std::string& url) {
    return windows::start_detached("explorer.exe", {url});
}

} // namespace

// Members of DesktopOps other than these three keep their defaults.
DesktopOps native_desktop_ops() {
    DesktopOps ops;
    ops.clipboard = clipboard_calls();
    ops.open_url = open_url;
    ops.default_window_icon = windows::load_default_window_icon;
    return ops;
}

} // namespace platform
