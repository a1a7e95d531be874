#include "app/page_bridge.h"

#include "app/asset_scheme.h"
#include "app/main_window.h"
#include "app/plugin_commands.h"
#include "app/shell.h"
#include "app/workers.h"
#include "core/call_arguments.h"
#include "core/dispatch.h"
#include "core/page_grants.h"

#include <QFile>
#include <QPointer>

namespace app {
namespace {

QString to_qstring(const core::Json& value) {
    return QString::fromStdString(value.dump(-1, ' ', false, core::Json::error_handler_t::replace));
}

} // namespace

PageBridge::PageBridge(Shell& shell, QObject* parent) : QObject(parent), shell_(shell) {}

void PageBridge::deliver_event(double handler, const QString& message_json) {
    emit eventRaised(handler, message_json);
}

void PageBridge::invoke(double call_id, const QString& command, const QString& arguments_json) {
    // Only the application's own page may call; anything else gets no answer at all.
    MainWindow* window = get_main_window(shell_);
    if (!window || !is_app_origin(window->page()->url())) {
        return;
    }

    // The command thread and the tasks answer from their own threads; the answer reaches the
    // channel on the GUI thread, and only while this bridge still exists.
    QPointer<PageBridge> self(this);
    Workers* workers = shell_.workers;
    core::Reply reply = [self, call_id, workers](core::CommandResult result) {
        workers->on_gui_thread([self, call_id, result = std::move(result)] {
            if (!self) {
                return;
            }
            if (result) {
                emit self->replied(call_id, true, to_qstring(*result));
            } else {
                emit self->replied(call_id, false, to_qstring(core::Json(result.error())));
            }
        });
    };

    const std::string name = command.toStdString();
    // Quitting has taken the page's whole state, which this save, sent before that, cannot be
    // newer than; written after it, it would undo the last edits.
    if (shell_.page_state_taken && name == "save_state") {
        return;
    }
    core::Json arguments = core::parse_call_arguments(arguments_json.toStdString());

    if (core::is_framework_command(name)) {
        // The window is "main" and its page is the embedded one, checked above.
        auto granted = core::check_page_grant(shell_.config.grants, name, {"main", "main", true});
        if (!granted) {
            reply(std::unexpected(granted.error()));
            return;
        }
        if (!carry_out_plugin_command(shell_, name, arguments, reply)) {
            reply(std::unexpected(core::granted_but_not_available(name)));
        }
        return;
    }

    if (!core::invoke_handler(shell_.context, {name, std::move(arguments)}, reply,
                              workers->runners())) {
        reply(std::unexpected(core::command_not_found(name)));
    }
}

QString bridge_bootstrap_script() {
    QFile channel_script(QStringLiteral(":/qtwebchannel/qwebchannel.js"));
    channel_script.open(QIODevice::ReadOnly);
    const QString channel_source = QString::fromUtf8(channel_script.readAll());

    // The channel library is wrapped in the same function, so it adds no global of its own.
    return QStringLiteral(R"JS((function () {
  if (window.location.origin !== 'app://local' || window.top !== window) return;
)JS") + channel_source +
           QStringLiteral(R"JS(
  var pending = new Map();
  // Numbered from a random start, so an answer that comes after a reload, for a call of the
  // page before it, matches none of this page's calls.
  var nextCall = Math.floor(Math.random() * 0x80000000) * 0x100000 + 1;
  var host = new Promise(function (resolve) {
    function connect() {
      if (typeof qt === 'undefined' || !qt.webChannelTransport) {
        setTimeout(connect, 10);
        return;
      }
      new QWebChannel(qt.webChannelTransport, function (channel) {
        var bridge = channel.objects.host;
        bridge.replied.connect(function (callId, ok, json) {
          var call = pending.get(callId);
          if (!call) return;
          pending.delete(callId);
          var value = JSON.parse(json);
          if (ok) call.resolve(value); else call.reject(value);
        });
        bridge.eventRaised.connect(function (handler, json) {
          var hook = window.__HOST_IPC__ && window.__HOST_IPC__.onEvent;
          if (typeof hook === 'function') hook(handler, JSON.parse(json));
        });
        resolve(bridge);
      });
    }
    connect();
  });
  window.__HOST_IPC__ = {
    invoke: function (cmd, args) {
      return new Promise(function (resolve, reject) {
        var text;
        try {
          text = JSON.stringify(args === undefined ? {} : args);
        } catch (error) {
          reject(String(error && error.message ? error.message : error));
          return;
        }
        var id = nextCall++;
        pending.set(id, { resolve: resolve, reject: reject });
        host.then(function (bridge) { bridge.invoke(id, String(cmd), text === undefined ? '{}' : text); });
      });
    },
  };
})();
)JS");
}

} // namespace app
