#pragma once
// The clipboard's file list off Windows: file managers put copied files on the desktop clipboard
// as a list of file URLs.

#include <expected>
#include <string>
#include <vector>

class QMimeData;

namespace app {

// The local file paths among the data's URLs, in their order; other URLs are left out.
std::vector<std::string> local_file_paths(const QMimeData* data);

// The local file paths on the application's clipboard, the empty list when it holds none. Call
// it on the GUI thread, which owns the clipboard.
std::expected<std::vector<std::string>, std::string> read_desktop_clipboard_files();

} // namespace app
