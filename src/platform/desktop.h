#pragma once

#include "system.h"

#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace platform {

// The Windows calls the clipboard's file list is read with, one member per call, so the reading
// itself lives in core and is tested against fakes. Left empty off Windows.
struct ClipboardCalls {
    // OpenClipboard with no owner window.
    std::function<bool()> open;
    // GetClipboardData(CF_HDROP); 0 when the clipboard holds no file list.
    std::function<std::uintptr_t()> file_drop_data;
    // GlobalLock: the locked drop handle, or 0 on failure.
    std::function<std::uintptr_t(std::uintptr_t handle)> lock;
    // GlobalUnlock; its result does not matter.
    std::function<void(std::uintptr_t handle)> unlock;
    // DragQueryFileW(drop, index, buffer, buffer_units): with index 0xFFFFFFFF the number of
    // files; with no buffer (nullptr, 0) a path's length in UTF-16 units without the terminator;
    // otherwise the units copied, the terminator not counted. 0 is a failure.
    std::function<std::uint32_t(std::uintptr_t drop, std::uint32_t index, char16_t* buffer,
                                std::uint32_t buffer_units)>
        drag_query_file;
    // ImpersonateAnonymousToken(GetCurrentThread()): whether it worked.
    std::function<bool()> impersonate_anonymous_token;
    // CloseClipboard: whether it worked.
    std::function<bool()> close;
    std::function<void()> revert_to_self;
    // GetLastError, as the unsigned 32-bit code.
    std::function<std::uint32_t()> last_error;
    // Sleep(0): gives up the rest of the thread's time slice.
    std::function<void()> yield;
    // The system's message for a code, at most 256 bytes of UTF-8 (FormatMessageW and its
    // fall-backs), without the line end.
    std::function<std::string(std::uint32_t code)> system_error_message;
};

// An image as four bytes a pixel (red, green, blue, alpha), rows from top to bottom.
struct RgbaImage {
    std::vector<std::uint8_t> rgba;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};

// Desktop integration: the clipboard's file list and opening a web address.
struct DesktopOps {
    // Filled on Windows; when its members are set, the file list is read through them.
    ClipboardCalls clipboard;
    // Off Windows: the local file paths on the desktop clipboard (the empty list when it holds
    // none), or the text of why they cannot be read. Set by the desktop shell, which owns the
    // clipboard.
    std::function<std::expected<std::vector<std::string>, std::string>()> read_clipboard_files;
    // Hands a web address to the desktop's handler (explorer.exe on Windows, xdg-open
    // elsewhere): started plainly and not waited for. The error is the start failure's code.
    std::function<std::expected<void, OsCode>(const std::string& url)> open_url;
    // The executable's own icon as the default window icon, or nothing when it has none. Left
    // empty where the system keeps no icon inside the executable; the shell then uses the
    // packaged artwork.
    std::function<std::optional<RgbaImage>()> default_window_icon;
};

DesktopOps native_desktop_ops();

} // namespace platform
