#include "app/config_thread.h"

#include <QThread>

#include <memory>

namespace app {

std::expected<core::PackagedConfig, std::string>
build_config_on_own_thread(std::function<core::PackagedConfig()> build) {
    core::PackagedConfig config;
    bool built = false;
    std::unique_ptr<QThread> thread(QThread::create([&] {
        config = build();
        built = true;
    }));
    // std::thread cannot choose its stack size; QThread passes it to the system's thread call.
    thread->setStackSize(config_thread_stack_bytes);
    thread->start();
    if (!thread->isRunning() && !thread->isFinished()) {
        return std::unexpected(std::string("unable to create thread with 8MiB stack"));
    }
    thread->wait();
    if (!built) {
        return std::unexpected(std::string("unable to create thread with 8MiB stack"));
    }
    return config;
}

} // namespace app
