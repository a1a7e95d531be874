/*
 * Builds the tray icon and its three-item menu, and routes each menu choice to showing the window,
 * a page event or quitting.
 */
#include "app/tray.h"

#include "app/main_window.h"
#include "app/quit.h"
#include "app/shell.h"
#include "app/window_icon_image.h"
#include "core/app_data.h"
#include "core/launch_args.h"

#include <QApplication>
#include <QMenu>
#include <QSystemTrayIcon>

namespace app {

std::expected<void, std::string> setup_app(Shell& shell) {
    struct Item {
        const char* id;
        const char* text;
    };
    static constexpr Item items[] = {
        {"show", "Show Corvel Dezuro"},
        {"run", "Run active profile now"},
        {"quit", "Quit"},
    };
    // The tray icon does not own its menu; the shell deletes it at the end.
    auto* menu = new QMenu();
    shell.tray_menu = menu;
    for (const auto& item : items) {
        QAction* action = menu->addAction(QString::fromUtf8(item.text));
        std::string id = item.id;
        // Captures shell by reference, so the shell must outlive the menu and its actions.
        QObject::connect(action, &QAction::triggered, action,
                         [&shell, id] { on_tray_menu_event(shell, id); });
    }

    // Parented to the application object, so Qt deletes the icon when that object goes.
    auto* tray = new QSystemTrayIcon(qApp);
    tray->setContextMenu(menu);
    tray->setToolTip(QString::fromStdString(shell.config.identity.product_name));
    if (shell.config.default_window_icon) {
        tray->setIcon(icon_from_image(*shell.config.default_window_icon));
    }
    tray->show();
    shell.tray = tray;

    // An autostart launch leaves the window hidden, so the application starts in the tray only;
    // with no window there is nothing to hide.
    if (core::has_autostart_flag(shell.context.launch_args)) {
        if (MainWindow* window = get_main_window(shell)) {
            window->hide();
        }
        // A start-up that cannot log still starts.
        (void)core::append_log_line(shell.context, "--- autostart launch ---");
    }
    return {};
}

// Unknown ids do nothing; "run" only raises an event with a null payload, so the page's listeners
// decide what runs.
void on_tray_menu_event(Shell& shell, std::string_view item_id) {
    if (item_id == "run") {
        emit_event(shell, "tray-run-requested", nullptr);
    } else if (item_id == "show") {
        show_main_window(shell);
    } else if (item_id == "quit") {
        quit_keeping_page_state(shell);
    }
}

} // namespace app
