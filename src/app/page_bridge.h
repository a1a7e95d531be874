#pragma once

#include <QObject>
#include <QString>

namespace app {

struct Shell;

// The one object the page reaches through the web channel. The bootstrap script wraps it into
// window.__HOST_IPC__; the page never sees it directly.
class PageBridge : public QObject {
    Q_OBJECT
  public:
    PageBridge(Shell& shell, QObject* parent);

    // Sends one event message (JSON text) to the page's handler with this number.
    void deliver_event(double handler, const QString& message_json);

  public slots:
    // One call of the page: the answer comes later through replied(), with the same id.
    void invoke(double call_id, const QString& command, const QString& arguments_json);

  signals:
    // ok: the JSON answer; otherwise the error text as a JSON string.
    void replied(double call_id, bool ok, const QString& json);
    void eventRaised(double handler, const QString& message_json);

  private:
    Shell& shell_;
};

// The script that defines window.__HOST_IPC__ before any page script runs.
QString bridge_bootstrap_script();

} // namespace app
