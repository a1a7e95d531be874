#pragma once
// Everything the desktop shell holds for the life of the process. The Qt objects are owned by
// their Qt parents; this record only points at them.

#include "core/context.h"
#include "core/event_listeners.h"
#include "core/json.h"
#include "core/packaged_config.h"

#include <QPointer>

#include <string_view>

class QMenu;
class QSystemTrayIcon;

namespace app {

class MainWindow;
class PageBridge;
class Workers;

struct Shell {
    core::Context context;
    core::PackagedConfig config;
    core::EventListeners listeners;
    QPointer<MainWindow> window;
    QPointer<PageBridge> bridge;
    QSystemTrayIcon* tray = nullptr;
    QMenu* tray_menu = nullptr;
    Workers* workers = nullptr;
    // Quitting has begun: the page is being asked for its state, or the event loop is ending.
    bool quitting = false;
    // The page has handed over its state for the last save; its own saves still on their way are
    // older than that.
    bool page_state_taken = false;
};

// The window labelled "main", or null when it (with its page) does not exist.
MainWindow* get_main_window(Shell& shell);

// Shows, focuses and unminimizes the window; nothing when there is none.
void show_main_window(Shell& shell);

// Delivers an event to every page listener subscribed to it right now; nothing is kept for
// listeners that subscribe later.
void emit_event(Shell& shell, std::string_view event, const core::Json& payload);

} // namespace app
