#pragma once
// The file list on the clipboard, as File Explorer's copy leaves it there.

#include "core/dispatch.h"
#include "platform/desktop.h"

#include <cstdint>
#include <expected>
#include <string>
#include <vector>

namespace core {

// Reads the clipboard's file-drop list through the Windows calls: the paths in the list's order,
// the empty list when the clipboard holds none, or the code of the failure. The clipboard is
// closed again on every path once it was opened.
std::expected<std::vector<std::string>, std::uint32_t>
read_clipboard_file_list(const platform::ClipboardCalls& calls);

// Closes the clipboard under the anonymous token, so the clipboard's change notifications do not
// carry this user's identity to other programs; never fails.
void close_clipboard(const platform::ClipboardCalls& calls);

CommandResult read_clipboard_files_command(const Context& context, const ArgReader& arguments);

} // namespace core
