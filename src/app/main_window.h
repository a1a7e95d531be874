#pragma once

#include "core/json.h"
#include "core/packaged_config.h"

#include <QWebEnginePage>
#include <QWebEngineView>

#include <functional>
#include <string>

namespace app {

// The page's web page: it stays on the application's own origin and opens no other windows.
class AppPage : public QWebEnginePage {
    Q_OBJECT
  public:
    using QWebEnginePage::QWebEnginePage;

    // The main frame is about to load a new document (the first one, or a reload).
    std::function<void()> on_new_document;

  protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool is_main_frame) override;
    QWebEnginePage* createWindow(WebWindowType type) override;
};

// The window "main": the web view with the page, sized and placed from its settings.
class MainWindow : public QWebEngineView {
    Q_OBJECT
  public:
    MainWindow(const core::WindowSettings& settings, QWebEngineProfile* profile);

    AppPage* app_page() const { return qobject_cast<AppPage*>(page()); }

    // The user asked to close the window; the window itself stays as it is.
    std::function<void()> on_close_requested;
    // A file drag: the event name ("host://drag-enter", …) and its payload.
    std::function<void(const std::string& event, const core::Json& payload)> on_file_drag;
    // The window went from the screen (to the tray).
    std::function<void()> on_hidden;

  protected:
    void closeEvent(QCloseEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void childEvent(QChildEvent* event) override;

  private:
    void report_drag(const std::string& event, const core::Json& payload);

    // The drag now over the page carries files from outside.
    bool file_drag_ = false;
};

} // namespace app
