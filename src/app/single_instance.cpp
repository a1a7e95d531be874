#include "app/single_instance.h"

#include <QByteArray>
#include <QDeadlineTimer>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QThread>

namespace app {
namespace {

constexpr const char* acknowledgement = "ok\n";

// Sends the hand-over and waits until the running instance confirms it has it.
bool hand_over(const QString& socket_path, const core::InstanceHandover& this_start) {
    QLocalSocket socket;
    socket.connectToServer(socket_path);
    if (!socket.waitForConnected(1000)) {
        return false;
    }
    socket.write(QByteArray::fromStdString(core::encode_handover(this_start)));
    if (!socket.waitForBytesWritten(2000)) {
        return false;
    }
    QByteArray answer;
    QDeadlineTimer deadline(5000);
    while (!answer.endsWith('\n') && !deadline.hasExpired()) {
        if (!socket.waitForReadyRead(static_cast<int>(deadline.remainingTime()))) {
            break;
        }
        answer += socket.readAll();
    }
    return answer == acknowledgement;
}

} // namespace

std::expected<void, std::string> SingleInstanceGuard::listen(const QString& socket_path) {
    // A socket file left behind by a crash would make listening fail; holding the lock proves
    // that nobody uses it any more.
    QLocalServer::removeServer(socket_path);
    server = new QLocalServer(this);
    server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server->listen(socket_path)) {
        return std::unexpected("cannot listen on " + socket_path.toStdString() + ": " +
                               server->errorString().toStdString());
    }
    connect(server, &QLocalServer::newConnection, this, [this] { accept_connections(); });
    return {};
}

SingleInstanceGuard::SingleInstanceGuard(const platform::InstanceOps& ops,
                                         std::function<void(core::InstanceHandover)> on_handover)
    : ops_(ops), on_handover_(std::move(on_handover)) {}

SingleInstanceGuard::~SingleInstanceGuard() {
    if (server) {
        server->close();
    }
    if (lock) {
        lock->unlock();
    }
}

void SingleInstanceGuard::accept_connections() {
    while (QLocalSocket* socket = server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        // Only the same user may hand over, whatever the folder's permissions say.
        if (!ops_.peer_is_current_user || !ops_.peer_is_current_user(socket->socketDescriptor())) {
            socket->abort();
            continue;
        }
        auto buffer = std::make_shared<QByteArray>();
        connect(socket, &QLocalSocket::readyRead, socket, [this, socket, buffer] {
            *buffer += socket->readAll();
            if (static_cast<std::size_t>(buffer->size()) > core::max_handover_bytes) {
                socket->abort();
                return;
            }
            if (!buffer->endsWith('\n')) {
                return;
            }
            auto handover = core::decode_handover(buffer->toStdString());
            buffer->clear();
            if (!handover) {
                socket->abort();
                return;
            }
            socket->write(acknowledgement);
            socket->flush();
            socket->disconnectFromServer();
            if (on_handover_) {
                on_handover_(std::move(*handover));
            }
        });
    }
}

std::expected<std::variant<FirstInstance, HandedOver>, std::string>
start_single_instance(const platform::InstanceOps& ops, const std::string& identifier,
                      const core::InstanceHandover& this_start,
                      std::function<void(core::InstanceHandover)> on_handover) {
    if (!ops.private_runtime_dir) {
        return std::unexpected(std::string("no runtime folder for the single-instance guard"));
    }
    auto folder = ops.private_runtime_dir(identifier);
    if (!folder) {
        return std::unexpected(folder.error());
    }
    const QString lockpath = QString::fromStdString((*folder / "instance.lock").string());
    const QString socket_path = QString::fromStdString((*folder / "instance.sock").string());

    auto guard = std::make_unique<SingleInstanceGuard>(ops, std::move(on_handover));
    guard->lock = std::make_unique<QLockFile>(lockpath);
    // Only a lock whose process is gone counts as stale; a long-running instance never does.
    guard->lock->setStaleLockTime(0);

    // Between its lock and its socket a first instance is briefly unreachable, and a running
    // instance may be quitting right now; keep trying both ways for a while.
    QDeadlineTimer deadline(10000);
    do {
        if (guard->lock->tryLock(0)) {
            if (auto listening = guard->listen(socket_path); !listening) {
                return std::unexpected(listening.error());
            }
            return FirstInstance{std::move(guard)};
        }
        if (hand_over(socket_path, this_start)) {
            return HandedOver{};
        }
        QThread::msleep(50);
    } while (!deadline.hasExpired());
    return std::unexpected(std::string("another instance holds ") + lockpath.toStdString() +
                           " but does not answer");
}

} // namespace app
