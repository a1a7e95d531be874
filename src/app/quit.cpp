#include "app/quit.h"

#include "app/main_window.h"
#include "app/shell.h"
#include "app/workers.h"
#include "core/dispatch.h"

#include <QApplication>
#include <QTimer>
#include <QVariant>

#include <memory>

namespace app {
namespace {

// The page leaves a function on its bridge once its state is loaded; it stops the page's own
// saves and gives the saved-state text.
const QString take_page_state = QStringLiteral(R"JS((function () {
  var ipc = window.__HOST_IPC__;
  return ipc && typeof ipc.takeStateAtQuit === 'function' ? ipc.takeStateAtQuit() : null;
})())JS");

void queue_final_save(Shell& shell, const QString& state) {
    // Saves of the page still on their way were made before it handed its state over, so they
    // are older: from now on the bridge drops them.
    shell.page_state_taken = true;
    core::Json arguments = {{"json", state.toStdString()}};
    core::invoke_handler(
        shell.context, {"save_state", std::move(arguments)}, [](core::CommandResult) {},
        shell.workers->runners());
}

} // namespace

void quit_keeping_page_state(Shell& shell) {
    if (shell.quitting) {
        return;
    }
    shell.quitting = true;
    MainWindow* window = get_main_window(shell);
    if (!window || !shell.workers) {
        QApplication::exit(0);
        return;
    }
    auto ended = std::make_shared<bool>(false);
    auto end = [&shell, ended](const QVariant& state) {
        if (*ended) {
            return;
        }
        *ended = true;
        if (state.typeId() == QMetaType::QString) {
            queue_final_save(shell, state.toString());
        }
        QApplication::exit(0);
    };
    window->page()->runJavaScript(take_page_state, end);
    QTimer::singleShot(page_state_wait, qApp, [end] { end(QVariant()); });
}

} // namespace app
