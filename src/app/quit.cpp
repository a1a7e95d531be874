#include "app/quit.h"

#include "app/main_window.h"
#include "app/shell.h"
#include "app/workers.h"
#include "core/data_file_commands.h"
#include "core/dispatch.h"

#include <QApplication>
#include <QTimer>
#include <QVariant>
#include <QVariantMap>

#include <memory>

namespace app {
namespace {

// The page leaves a function on its bridge as it starts loading its state; it stops the page's own
// saves and gives the saved-state text, with whether the file holds it already as far as the page
// knows; or null until that state is loaded, and while the file holds one the user has not yet
// been told about.
const QString take_page_state = QStringLiteral(R"JS((function () {
  var ipc = window.__HOST_IPC__;
  return ipc && typeof ipc.takeStateAtQuit === 'function' ? ipc.takeStateAtQuit() : null;
})())JS");

void queue_final_save(Shell& shell, const QVariantMap& handed) {
    const QVariant json = handed.value(QStringLiteral("json"));
    if (json.typeId() != QMetaType::QString) {
        return;
    }
    // Saves of the page still on their way were made before it handed its state over, so they
    // are older: from now on the bridge drops them.
    shell.page_state_taken = true;
    std::string state = json.toString().toStdString();
    if (!handed.value(QStringLiteral("onDisk")).toBool()) {
        core::Json arguments = {{"json", std::move(state)}};
        core::invoke_handler(
            shell.context, {"save_state", std::move(arguments)}, [](core::CommandResult) {},
            shell.workers->runners());
        return;
    }
    // Nothing changed, but the file may have gone while the window showed it; the check waits
    // for every write queued before it.
    shell.workers->runners().data_files(
        [&context = shell.context, state = std::move(state)] {
            (void)core::restore_deleted_state(context, state);
        },
        core::WhenStopped::carried_out);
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
        if (state.typeId() == QMetaType::QVariantMap) {
            queue_final_save(shell, state.toMap());
        }
        QApplication::exit(0);
    };
    window->page()->runJavaScript(take_page_state, end);
    QTimer::singleShot(page_state_wait, qApp, [end] { end(QVariant()); });
}

} // namespace app
