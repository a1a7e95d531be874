/*
 * Picks the local file paths out of a URL list. The clipboard reader feeds the clipboard's current
 * data through the same filter.
 */
#include "app/desktop_clipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QUrl>

namespace app {

std::vector<std::string> local_file_paths(const QMimeData* data) {
    std::vector<std::string> paths;
    // Null data or data without URLs gives the empty list, not an error.
    if (data == nullptr || !data->hasUrls()) {
        return paths;
    }
    for (const QUrl& url : data->urls()) {
        if (url.isLocalFile()) {
            paths.push_back(url.toLocalFile().toStdString());
        }
    }
    return paths;
}

std::expected<std::vector<std::string>, std::string> read_desktop_clipboard_files() {
    QClipboard* clipboard = QGuiApplication::clipboard();
    // A missing clipboard is the only error; a clipboard without files succeeds with an empty
    // list.
    if (clipboard == nullptr) {
        return std::unexpected(std::string("no desktop clipboard"));
    }
    return local_file_paths(clipboard->mimeData(QClipboard::Clipboard));
}

} // namespace app
