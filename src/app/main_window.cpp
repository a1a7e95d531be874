#include "app/main_window.h"

#include "app/asset_scheme.h"
#include "app/desktop_clipboard.h"

#include <QChildEvent>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QGuiApplication>
#include <QHideEvent>
#include <QMenu>
#include <QMimeData>
#include <QScreen>
#include <QWebEngineContextMenuRequest>
#include <QWebEngineSettings>
#include <QWheelEvent>

namespace app {
namespace {

core::Json position_of(QPointF point) {
    return core::Json::object({{"x", point.x()}, {"y", point.y()}});
}

} // namespace

bool AppPage::acceptNavigationRequest(const QUrl& url, NavigationType, bool is_main_frame) {
    // Links, scripts and dropped files could otherwise take the window, and with it the page's
    // access to the host, to another origin.
    if (!is_app_origin(url)) {
        return false;
    }
    // Asked only for loads of a new document, never when the page changes its own address.
    if (is_main_frame && on_new_document) {
        on_new_document();
    }
    return true;
}

QWebEnginePage* AppPage::createWindow(WebWindowType) {
    return nullptr;
}

MainWindow::MainWindow(const core::WindowSettings& settings, QWebEngineProfile* profile) {
    setPage(new AppPage(profile, this));
    setWindowTitle(QString::fromStdString(settings.title));
    resize(static_cast<int>(settings.width), static_cast<int>(settings.height));
    setMinimumSize(static_cast<int>(settings.min_width), static_cast<int>(settings.min_height));
    if (settings.centered) {
        if (QScreen* screen = QGuiApplication::primaryScreen()) {
            QRect frame(QPoint(), size());
            frame.moveCenter(screen->availableGeometry().center());
            move(frame.topLeft());
        }
    }
    setAcceptDrops(settings.file_drop);
    page()->settings()->setAttribute(QWebEngineSettings::JavascriptEnabled, true);
    page()->settings()->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
    // A page script asking to close the window is treated like the user asking.
    connect(page(), &QWebEnginePage::windowCloseRequested, this, [this] {
        if (on_close_requested) {
            on_close_requested();
        }
    });
}

void MainWindow::closeEvent(QCloseEvent* event) {
    // The only window is never destroyed: the page, or the host without a page listener,
    // decides to hide it instead.
    event->ignore();
    if (on_close_requested) {
        on_close_requested();
    }
}

void MainWindow::hideEvent(QHideEvent* event) {
    QWebEngineView::hideEvent(event);
    if (on_hidden) {
        on_hidden();
    }
}

void MainWindow::contextMenuEvent(QContextMenuEvent* event) {
    // The engine's own menu would offer reload, back and the page source; a reload in particular
    // starts the page over in the middle of a run. Text fields keep their editing actions.
    const QWebEngineContextMenuRequest* request = lastContextMenuRequest();
    if (!request || !request->isContentEditable()) {
        return;
    }
    auto* menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose, true);
    for (auto action : {QWebEnginePage::Cut, QWebEnginePage::Copy, QWebEnginePage::Paste,
                        QWebEnginePage::SelectAll}) {
        menu->addAction(page()->action(action));
    }
    menu->popup(event->globalPos());
}

void MainWindow::report_drag(const std::string& event, const core::Json& payload) {
    if (on_file_drag) {
        on_file_drag(event, payload);
    }
}

// Only files from outside are the host's to report; the page's own drags (a program row moved
// within its list) go on to the engine as usual.
void MainWindow::dragEnterEvent(QDragEnterEvent* event) {
    auto paths = local_file_paths(event->mimeData());
    file_drag_ = !paths.empty();
    if (!file_drag_) {
        QWebEngineView::dragEnterEvent(event);
        return;
    }
    event->acceptProposedAction();
    report_drag(
        "host://drag-enter",
        core::Json::object({{"paths", paths}, {"position", position_of(event->position())}}));
}

void MainWindow::dragMoveEvent(QDragMoveEvent* event) {
    if (!file_drag_) {
        QWebEngineView::dragMoveEvent(event);
        return;
    }
    event->acceptProposedAction();
    report_drag("host://drag-over",
                core::Json::object({{"position", position_of(event->position())}}));
}

void MainWindow::dragLeaveEvent(QDragLeaveEvent* event) {
    if (!file_drag_) {
        QWebEngineView::dragLeaveEvent(event);
        return;
    }
    file_drag_ = false;
    event->accept();
    report_drag("host://drag-leave", nullptr);
}

void MainWindow::dropEvent(QDropEvent* event) {
    if (!file_drag_) {
        QWebEngineView::dropEvent(event);
        return;
    }
    file_drag_ = false;
    auto paths = local_file_paths(event->mimeData());
    event->acceptProposedAction();
    report_drag(
        "host://drag-drop",
        core::Json::object({{"paths", paths}, {"position", position_of(event->position())}}));
}

void MainWindow::childEvent(QChildEvent* event) {
    QWebEngineView::childEvent(event);
    // The engine draws into a child widget that receives the input first; zoom keys and drops
    // are taken there.
    if (event->added() && event->child()->isWidgetType()) {
        event->child()->installEventFilter(this);
    }
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::Wheel:
        // Zooming the page is switched off.
        if (static_cast<QWheelEvent*>(event)->modifiers() & Qt::ControlModifier) {
            return true;
        }
        break;
    case QEvent::KeyPress: {
        auto* key = static_cast<QKeyEvent*>(event);
        if ((key->modifiers() & Qt::ControlModifier) &&
            (key->key() == Qt::Key_Plus || key->key() == Qt::Key_Minus ||
             key->key() == Qt::Key_Equal || key->key() == Qt::Key_0)) {
            return true;
        }
        break;
    }
    case QEvent::DragEnter:
        dragEnterEvent(static_cast<QDragEnterEvent*>(event));
        return true;
    case QEvent::DragMove:
        dragMoveEvent(static_cast<QDragMoveEvent*>(event));
        return true;
    case QEvent::DragLeave:
        dragLeaveEvent(static_cast<QDragLeaveEvent*>(event));
        return true;
    case QEvent::Drop:
        dropEvent(static_cast<QDropEvent*>(event));
        return true;
    default:
        break;
    }
    return QWebEngineView::eventFilter(watched, event);
}

} // namespace app
