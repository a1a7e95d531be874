/*
 * Carries out the framework commands the page sends, keyed by strings such as
 * "plugin:window|show", through one static table that maps each key to a handler taking the shell,
 * the key, the parsed arguments and the reply. Each handler first reads its arguments with a core
 * reader; a failed read is answered with the reader's error text and nothing else happens. Window
 * and event commands answer at once, while dialogs answer only when the user closes them, so their
 * reply lives on inside the dialog's finished connection. carry_out_plugin_command looks the key
 * up and tells whether any handler took it.
 */
#include "app/plugin_commands.h"

#include "app/main_window.h"
#include "app/native_boxes.h"
#include "app/shell.h"
#include "core/page_plugin_args.h"

#include <QFileDialog>
#include <QMessageBox>
#include <QSystemTrayIcon>

#include <functional>
#include <map>

namespace app {
namespace {

using core::Json;
using Handler = std::function<void(Shell&, const std::string&, const Json&, const core::Reply&)>;

// Commands without a result still answer, with JSON null, so the page's pending call settles.
void reply_null(const core::Reply& reply) {
    reply(Json(nullptr));
}

// Answers with the read's error and returns true when the read failed; callers return straight
// after, so each reply is used once.
template <typename Value>
bool failed(const std::expected<Value, std::string>& read, const core::Reply& reply) {
    if (!read) {
        reply(std::unexpected(read.error()));
        return true;
    }
    return false;
}

// A window command on the window "main": its label is checked, then the action runs.
Handler window_command(std::function<Json(MainWindow&)> action) {
    // Each table entry keeps its own copy of action; the label is read only so that a bad one
    // fails, as its value is not used afterwards.
    return [action](Shell& shell, const std::string& key, const Json& arguments,
                    const core::Reply& reply) {
        auto label = core::read_window_label(key, arguments);
        if (failed(label, reply)) {
            return;
        }
        MainWindow* window = get_main_window(shell);
        // get_main_window gives null when the config declares no window "main" or the window is
        // gone.
        if (!window) {
            reply(std::unexpected(std::string("window not found")));
            return;
        }
        reply(action(*window));
    };
}

void listen(Shell& shell, const std::string& key, const Json& arguments, const core::Reply& reply) {
    auto request = core::read_listen_request(key, arguments);
    if (!failed(request, reply)) {
        // Answers with whatever core::listen returns for the new subscription of this handler
        // number to the event.
        reply(Json(core::listen(shell.listeners, request->event, request->handler)));
    }
}

void unlisten(Shell& shell, const std::string& key, const Json& arguments,
              const core::Reply& reply) {
    auto request = core::read_unlisten_request(key, arguments);
    if (!failed(request, reply)) {
        core::unlisten(shell.listeners, request->event, request->id);
        reply_null(reply);
    }
}

void emit_from_page(Shell& shell, const std::string& key, const Json& arguments,
                    const core::Reply& reply) {
    // Only "event" is required; a missing "payload" goes out as null, and the payload is passed on
    // unchecked to the listeners subscribed right now.
    auto event = core::ArgReader(key, arguments).text("event");
    if (failed(event, reply)) {
        return;
    }
    emit_event(shell, *event, arguments.contains("payload") ? arguments["payload"] : Json(nullptr));
    reply_null(reply);
}

// The box is window-modal but opened without a nested event loop, so the host keeps serving
// the page, the tray and hand-overs while it is up; the answer comes when it closes.
void message(Shell& shell, const std::string& key, const Json& arguments,
             const core::Reply& reply) {
    auto options = core::read_message_options(key, arguments);
    if (failed(options, reply)) {
        return;
    }
    auto* box =
        make_message_box(*options, QString::fromStdString(shell.config.identity.product_name),
                         get_main_window(shell));
    // The box frees itself once closed, and the connection below has the box as its context, so it
    // ends with it.
    box->setAttribute(Qt::WA_DeleteOnClose);
    bool ok_cancel = options->ok_cancel;
    QObject::connect(box, &QMessageBox::finished, box, [box, reply, ok_cancel](int) {
        // With OK alone every close counts as Ok, Escape included; with OK and Cancel, anything
        // but the Ok button, Escape too, answers Cancel.
        bool ok = !ok_cancel || box->clickedButton() == box->button(QMessageBox::Ok);
        reply(Json(ok ? "Ok" : "Cancel"));
    });
    box->open();
}

void file_dialog(Shell& shell, const std::string& key, const Json& arguments,
                 const core::Reply& reply, bool save) {
    auto options = core::read_file_dialog_options(key, arguments);
    if (failed(options, reply)) {
        return;
    }
    auto* dialog = make_file_dialog(*options, get_main_window(shell));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // A save takes any name, existing or not, and ignores directory and multiple; an open picks
    // one folder, or one or more existing files.
    if (save) {
        dialog->setAcceptMode(QFileDialog::AcceptSave);
        dialog->setFileMode(QFileDialog::AnyFile);
    } else if (options->directory) {
        dialog->setFileMode(QFileDialog::Directory);
    } else {
        dialog->setFileMode(options->multiple ? QFileDialog::ExistingFiles
                                              : QFileDialog::ExistingFile);
    }
    // A default path naming a folder opens there; otherwise its folder is used when it exists and
    // its file name is preselected, so /tmp/out/report.txt starts in /tmp/out with report.txt
    // selected.
    if (!options->default_path.empty()) {
        QFileInfo start(QString::fromStdString(options->default_path));
        if (start.isDir()) {
            dialog->setDirectory(start.absoluteFilePath());
        } else {
            if (start.dir().exists()) {
                dialog->setDirectory(start.dir());
            }
            dialog->selectFile(start.fileName());
        }
    }
    // multiple only reaches the answer for open dialogs; a save passes false whatever the page
    // set.
    bool multiple = options->multiple && !save;
    QObject::connect(dialog, &QFileDialog::finished, dialog, [dialog, reply, multiple](int result) {
        std::vector<std::string> chosen;
        // A cancelled dialog passes an empty list, and file_dialog_answer shapes what the page
        // receives for it.
        if (result == QDialog::Accepted) {
            for (const QString& file : dialog->selectedFiles()) {
                chosen.push_back(file.toStdString());
            }
        }
        reply(core::file_dialog_answer(chosen, multiple));
    });
    dialog->open();
}

void notify(Shell& shell, const std::string& key, const Json& arguments, const core::Reply& reply) {
    auto options = core::read_notification_options(key, arguments);
    if (failed(options, reply)) {
        return;
    }
    // Without a tray icon the notification is dropped, yet the page still gets null, so its call
    // does not fail.
    if (shell.tray) {
        shell.tray->showMessage(QString::fromStdString(options->title),
                                QString::fromStdString(options->body));
    }
    reply_null(reply);
}

const std::map<std::string, Handler, std::less<>>& handlers() {
    // Built once on first use and only read afterwards; the keys are the exact command strings the
    // page sends.
    static const std::map<std::string, Handler, std::less<>> table = {
        {"plugin:event|listen", listen},
        {"plugin:event|unlisten", unlisten},
        {"plugin:event|emit", emit_from_page},
        {"plugin:window|hide", window_command([](MainWindow& w) {
             w.hide();
             return Json(nullptr);
         })},
        // The only window is never destroyed: closing hides it.
        {"plugin:window|close", window_command([](MainWindow& w) {
             w.hide();
             return Json(nullptr);
         })},
        {"plugin:window|show", window_command([](MainWindow& w) {
             w.show();
             return Json(nullptr);
         })},
        {"plugin:window|set_focus", window_command([](MainWindow& w) {
             // raise puts the window on top and activateWindow asks for keyboard focus, which the
             // window system may refuse.
             w.raise();
             w.activateWindow();
             return Json(nullptr);
         })},
        {"plugin:window|is_visible",
         window_command([](MainWindow& w) { return Json(w.isVisible()); })},
        {"plugin:window|is_minimized",
         window_command([](MainWindow& w) { return Json(w.isMinimized()); })},
        {"plugin:window|is_focused",
         window_command([](MainWindow& w) { return Json(w.isActiveWindow()); })},
        {"plugin:window|title",
         window_command([](MainWindow& w) { return Json(w.windowTitle().toStdString()); })},
        {"plugin:dialog|message", message},
        {"plugin:dialog|open", [](Shell& s, const std::string& k, const Json& a,
                                  const core::Reply& r) { file_dialog(s, k, a, r, false); }},
        {"plugin:dialog|save", [](Shell& s, const std::string& k, const Json& a,
                                  const core::Reply& r) { file_dialog(s, k, a, r, true); }},
        {"plugin:notification|notify", notify},
        // Desktop notifications need no permission here; the page's question always gets yes.
        {"plugin:notification|is_permission_granted",
         [](Shell&, const std::string&, const Json&, const core::Reply& r) { r(Json(true)); }},
        {"plugin:notification|request_permission",
         [](Shell&, const std::string&, const Json&, const core::Reply& r) { r(Json("granted")); }},
    };
    return table;
}

} // namespace

bool carry_out_plugin_command(Shell& shell, const std::string& key, const core::Json& arguments,
                              const core::Reply& reply) {
    // Unknown keys return false without touching reply; PageBridge::invoke then answers with
    // granted_but_not_available itself.
    auto handler = handlers().find(key);
    if (handler == handlers().end()) {
        return false;
    }
    handler->second(shell, key, arguments, reply);
    return true;
}

} // namespace app
