/*
 * Reads the clipboard's file-drop list through the calls in platform::ClipboardCalls. Opening is
 * retried while another program holds the clipboard. Then the drop data is locked, each path is
 * measured and copied as UTF-16 and converted to UTF-8 with lossy conversion, and finally the data
 * is unlocked and the clipboard closed, in that order. The command uses these calls when the
 * platform offers an open call; otherwise it falls back to the desktop's own reader. Either way, a
 * failure becomes a "Could not read clipboard" message.
 */
#include "core/clipboard_files.h"

#include "core/os_error.h"
#include "text/utf16.h"

namespace core {
namespace {

// Another program may hold the clipboard for a moment; the first attempt and ten more.
constexpr int open_attempts = 11;
constexpr std::uint32_t count_files = 0xFFFFFFFF;

std::expected<std::vector<std::string>, std::uint32_t>
read_paths(const platform::ClipboardCalls& calls, std::uintptr_t drop) {
    // count_files goes in as the index here, and the answer is taken as the number of paths; zero
    // gives the empty list.
    std::uint32_t count = calls.drag_query_file(drop, count_files, nullptr, 0);
    std::vector<std::string> paths;
    std::u16string buffer;
    for (std::uint32_t index = 0; index < count; ++index) {
        // The first query per path passes no buffer; its answer is the path's length, and zero is
        // treated as a failure carrying the last error.
        std::uint32_t length = calls.drag_query_file(drop, index, nullptr, 0);
        if (length == 0) {
            return std::unexpected(calls.last_error());
        }
        // The buffer only grows and is reused across paths; the extra unit leaves room for the
        // terminating NUL that the copy call writes.
        if (buffer.size() < std::size_t{length} + 1) {
            buffer.resize(std::size_t{length} + 1);
        }
        if (calls.drag_query_file(drop, index, buffer.data(), length + 1) == 0) {
            return std::unexpected(calls.last_error());
        }
        // Only the first length units are converted, which drops the NUL and any leftover of a
        // longer earlier path: after a 10-unit path the buffer holds 11, and a 4-unit path then
        // takes just 4.
        paths.push_back(text::utf16::to_utf8_lossy(std::u16string_view(buffer.data(), length)));
    }
    return paths;
}

} // namespace

void close_clipboard(const platform::ClipboardCalls& calls) {
    bool impersonated = calls.impersonate_anonymous_token();
    (void)calls.close();
    // Reverting happens only when the impersonation succeeded.
    if (impersonated) {
        calls.revert_to_self();
    }
}

std::expected<std::vector<std::string>, std::uint32_t>
read_clipboard_file_list(const platform::ClipboardCalls& calls) {
    // With 11 attempts there are at most 10 yields, and the error of the last failed open is
    // returned.
    for (int attempt = 1;; ++attempt) {
        if (calls.open()) {
            break;
        }
        if (attempt == open_attempts) {
            return std::unexpected(calls.last_error());
        }
        calls.yield();
    }
    std::uintptr_t handle = calls.file_drop_data();
    if (handle == 0) {
        close_clipboard(calls);
        return std::vector<std::string>{};
    }
    std::uintptr_t drop = calls.lock(handle);
    if (drop == 0) {
        // The code is read before closing, since the close makes further system calls.
        std::uint32_t code = calls.last_error();
        close_clipboard(calls);
        return std::unexpected(code);
    }
    auto paths = read_paths(calls, drop);
    // The unlock comes before the close whether or not the paths were read.
    calls.unlock(handle);
    close_clipboard(calls);
    return paths;
}

CommandResult read_clipboard_files_command(const Context& context, const ArgReader&) {
    const auto& desktop = context.ops.desktop;
    if (desktop.clipboard.open) {
        auto paths = read_clipboard_file_list(desktop.clipboard);
        if (!paths) {
            return std::unexpected(
                "Could not read clipboard: " +
                os_error_display(OsError{paths.error()}, desktop.clipboard.system_error_message));
        }
        return Json(*paths);
    }
    if (!desktop.read_clipboard_files) {
        return std::unexpected(std::string("Could not read clipboard: no desktop clipboard"));
    }
    auto paths = desktop.read_clipboard_files();
    if (!paths) {
        return std::unexpected("Could not read clipboard: " + paths.error());
    }
    return Json(*paths);
}

} // namespace core
