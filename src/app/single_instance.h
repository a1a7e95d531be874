#pragma once
// Keeps the application to one running instance per user. The first start holds a lock file and
// listens on a local socket, both in a folder only the user can enter; a later start hands its
// working folder and arguments over through the socket and ends.

#include "core/instance_handover.h"
#include "platform/instance.h"

#include <QObject>

#include <expected>
#include <functional>
#include <memory>
#include <string>
#include <variant>

class QLocalServer;
class QLockFile;

namespace app {

class SingleInstanceGuard : public QObject {
    Q_OBJECT
  public:
    SingleInstanceGuard(const platform::InstanceOps& ops,
                        std::function<void(core::InstanceHandover)> on_handover);
    ~SingleInstanceGuard() override;

    // Held for the life of the instance: while it is locked, this start is the running one.
    std::unique_ptr<QLockFile> lock;
    QLocalServer* server = nullptr;

    // Listens for hand-overs on the socket; a socket left behind by a crash is replaced.
    std::expected<void, std::string> listen(const QString& socket_path);

  private:
    void accept_connections();

    platform::InstanceOps ops_;
    std::function<void(core::InstanceHandover)> on_handover_;
};

struct FirstInstance {
    std::unique_ptr<SingleInstanceGuard> guard;
};
struct HandedOver {};

// Either this start becomes the running instance (the guard must be kept until the end), or it
// handed over to the running one and should end with exit code 0. The error is the reason the
// guard could not be set up.
std::expected<std::variant<FirstInstance, HandedOver>, std::string>
start_single_instance(const platform::InstanceOps& ops, const std::string& identifier,
                      const core::InstanceHandover& this_start,
                      std::function<void(core::InstanceHandover)> on_handover);

} // namespace app
