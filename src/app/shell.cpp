/*
 * Helpers on the shell record: finding the main window, bringing it forward, and fanning an event
 * out to the page's listeners through the bridge.
 */
#include "app/shell.h"

#include "app/main_window.h"
#include "app/page_bridge.h"

namespace app {

MainWindow* get_main_window(Shell& shell) {
    // The window counts only while the config declares "main"; the QPointer also reads null once
    // the window is gone.
    if (!core::find_window(shell.config, "main")) {
        return nullptr;
    }
    return shell.window.data();
}

void show_main_window(Shell& shell) {
    MainWindow* window = get_main_window(shell);
    if (!window) {
        return;
    }
    window->show();
    window->raise();
    window->activateWindow();
    // Clearing only the minimized bit keeps a maximized or full-screen state.
    window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
}

void emit_event(Shell& shell, std::string_view event, const core::Json& payload) {
    if (!shell.bridge) {
        return;
    }
    for (const auto& listener : core::listeners_for(shell.listeners, event)) {
        auto message = core::event_message(listener, payload);
        shell.bridge->deliver_event(static_cast<double>(listener.handler),
                                    QString::fromStdString(message.dump(
                                        -1, ' ', false, core::Json::error_handler_t::replace)));
    }
}

} // namespace app
