#include "app/app_main.h"

#include "app/asset_scheme.h"
#include "app/config_thread.h"
#include "app/desktop_clipboard.h"
#include "app/embedded_assets.h"
#include "app/main_window.h"
#include "app/page_bridge.h"
#include "app/quit.h"
#include "app/shell.h"
#include "app/single_instance.h"
#include "app/tray.h"
#include "app/window_icon_image.h"
#include "app/workers.h"
#include "core/app_data.h"
#include "platform/launch_arguments.h"

#include <QApplication>
#include <QDir>
#include <QMenu>
#include <QSocketNotifier>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QWebChannel>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iostream>

namespace app {
namespace {

[[noreturn]] void stop(std::string_view message) {
    std::cerr << message << std::endl;
    std::abort();
}

// A request to end from the system (a signal off Windows) quits like the tray's "Quit", so the
// page's writes are not lost.
void quit_when_asked_to_end(Shell& shell) {
    const auto& system = shell.context.ops.system;
    if (!system.watch_end_requests) {
        return;
    }
    const int notice = system.watch_end_requests();
    if (notice < 0) {
        return;
    }
    auto* notifier = new QSocketNotifier(notice, QSocketNotifier::Read, qApp);
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, [notifier, &shell] {
        notifier->setEnabled(false);
        quit_keeping_page_state(shell);
    });
}

// A command still holds its thread (a launch waiting on an elevation prompt, a tool that would not
// end), so the threads cannot be joined: the process ends here, without the clean-up that would
// wait for them. The next start must find the instance gone, and the log no entry cut short.
[[noreturn]] void end_now(int code, std::unique_ptr<SingleInstanceGuard> guard,
                          const core::Context& context) {
    guard.reset();
    (void)context.log_lock->try_lock_for(std::chrono::seconds(1));
    std::cout.flush();
    std::cerr.flush();
    std::fflush(nullptr);
    std::_Exit(code);
}

void on_second_instance(Shell& shell, const core::InstanceHandover&) {
    show_main_window(shell);
}

// The window "main" with the page, the bridge and the asset scheme.
std::expected<void, std::string> create_main_window(Shell& shell) {
    const core::WindowSettings* settings = core::find_window(shell.config, "main");
    if (!settings) {
        return std::unexpected(std::string("the configuration has no window \"main\""));
    }
    QWebEngineProfile* profile = QWebEngineProfile::defaultProfile();
    profile->installUrlSchemeHandler(QByteArray(core::app_scheme.data(), core::app_scheme.size()),
                                     new AssetSchemeHandler(shell.config.assets, profile));

    auto* window = new MainWindow(*settings, profile);
    window->setAttribute(Qt::WA_DeleteOnClose, false);
    if (shell.config.default_window_icon) {
        window->setWindowIcon(icon_from_image(*shell.config.default_window_icon));
    }

    auto* bridge = new PageBridge(shell, window);
    auto* channel = new QWebChannel(window->page());
    channel->registerObject(QStringLiteral("host"), bridge);
    window->page()->setWebChannel(channel);

    QWebEngineScript bootstrap;
    bootstrap.setName(QStringLiteral("host-ipc"));
    bootstrap.setInjectionPoint(QWebEngineScript::DocumentCreation);
    bootstrap.setWorldId(QWebEngineScript::MainWorld);
    bootstrap.setRunsOnSubFrames(false);
    bootstrap.setSourceCode(bridge_bootstrap_script());
    window->page()->scripts().insert(bootstrap);

    window->on_close_requested = [&shell] {
        if (!core::listeners_for(shell.listeners, "host://close-requested").empty()) {
            emit_event(shell, "host://close-requested", nullptr);
        } else if (MainWindow* main = get_main_window(shell)) {
            main->hide();
        }
    };
    // Listeners belong to one load of the page: after a reload the old page's handler numbers
    // would name the new page's handlers for other events.
    window->app_page()->on_new_document = [&shell] { shell.listeners.listeners.clear(); };
    window->on_file_drag = [&shell](const std::string& event, const core::Json& payload) {
        emit_event(shell, event, payload);
    };

    // A tray application sits idle most of its life: what loading and drawing the page used and
    // freed is handed back to the system once the page has settled, and whenever the window goes
    // to the tray, rather than kept by the allocator for later.
    if (auto release = shell.context.ops.system.release_freed_memory) {
        auto release_when_settled = [release] {
            QTimer::singleShot(std::chrono::seconds(2), release);
        };
        QObject::connect(window->page(), &QWebEnginePage::loadFinished, window,
                         release_when_settled);
        window->on_hidden = release_when_settled;
    }

    shell.window = window;
    shell.bridge = bridge;
    window->load(QUrl(QStringLiteral("app://local/") + QString::fromStdString(settings->url)));
    if (settings->visible) {
        window->show();
        if (settings->focused) {
            window->activateWindow();
        }
    }
    return {};
}

} // namespace

int app_main(int argc, char** argv) {
    Shell shell;
    // Read before Qt sees them: the application object takes its own options out of argv.
    shell.context.launch_args = platform::launch_arguments(argc, argv);
    shell.context.ops = platform::make_platform_ops();
    if (!shell.context.ops.desktop.default_window_icon) {
        shell.context.ops.desktop.default_window_icon = packaged_window_icon;
    }

    register_app_scheme();
    QApplication application(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    QApplication::setApplicationName(QStringLiteral("Corvel Dezuro"));
    auto config = build_config_on_own_thread([&shell] {
        return core::build_generated_context(embedded_assets(),
                                             shell.context.ops.desktop.default_window_icon);
    });
    if (!config) {
        stop(config.error());
    }
    shell.config = std::move(*config);

    auto instance = start_single_instance(
        shell.context.ops.instance, shell.config.identity.identifier,
        {QDir::currentPath().toStdString(), shell.context.launch_args},
        [&shell](core::InstanceHandover handover) { on_second_instance(shell, handover); });
    if (!instance) {
        // A start that cannot reach the running instance fails plainly; it has nothing to dump.
        std::cerr << "error while running Corvel Dezuro: " << instance.error() << std::endl;
        return 1;
    }
    if (std::holds_alternative<HandedOver>(*instance)) {
        return 0;
    }
    auto guard = std::move(std::get<FirstInstance>(*instance).guard);
    // Only the one running instance may tidy the data folder: a later start must never take a
    // save that is under way.
    core::remove_leftover_temporary_files(shell.context);

    // The commands run on these threads, which end before the window and the bridge go away.
    Workers workers;
    shell.workers = &workers;
    shell.context.http.abandon = &workers.quitting();
    shell.context.tools.abandon = &workers.ending_tools();
    // The clipboard belongs to the application object, so the command thread reads it there.
    if (!shell.context.ops.desktop.read_clipboard_files) {
        shell.context.ops.desktop.read_clipboard_files = [&workers] {
            std::expected<std::vector<std::string>, std::string> files;
            workers.call_on_gui_thread([&files] { files = read_desktop_clipboard_files(); });
            return files;
        };
    }
    quit_when_asked_to_end(shell);

    if (auto window = create_main_window(shell); !window) {
        stop("Failed to setup app: " + window.error());
    }
    if (auto setup = setup_app(shell); !setup) {
        stop("Failed to setup app: " + setup.error());
    }

    const int code = QApplication::exec();
    // Gone from the screen at once, while the page's writes go on to their end.
    if (shell.window) {
        shell.window->hide();
    }
    if (shell.tray) {
        shell.tray->hide();
    }
    if (!workers.wind_down()) {
        end_now(code, std::move(guard), shell.context);
    }
    // Widgets and the page go before the application object and the web engine's profile.
    delete shell.window.data();
    delete shell.tray_menu;
    guard.reset();
    return code;
}

} // namespace app
