/*
 * Runs an HTTP or HTTPS server from the HTTP library on a free loopback port and records, under
 * one mutex, every request it is sent. The pre-routing handler stores the method, path, headers
 * and client port before any route runs. The post-routing handler then fills in the body, because
 * the body is read only after routing starts. Handlers that call hold_until_shutdown wait on the
 * same mutex until the destructor raises closing_, so the destructor wakes them before stopping
 * the server and joining its thread.
 */
#include "local_https_server.h"

#include <chrono>
#include <csignal>
#include <set>
#include <stdexcept>

namespace testing_support {

LocalServer::LocalServer(const TestCertificates* certificates) : secure_(certificates != nullptr) {
    // The server's TLS writes to a client that has hung up must fail, not end the test process.
    std::signal(SIGPIPE, SIG_IGN);
    if (certificates) {
        server = std::make_unique<httplib::SSLServer>(certificates->server_certificate_file.c_str(),
                                                      certificates->server_key_file.c_str());
    } else {
        server = std::make_unique<httplib::Server>();
    }
    if (!server->is_valid()) {
        throw std::runtime_error("the local test server could not be set up");
    }
    server->set_pre_routing_handler([this](const httplib::Request& request, httplib::Response&) {
        // These are entries the server adds about the connection, not headers the client sent, so
        // they are kept out of header_names.
        static const std::set<std::string> connection_entries = {"REMOTE_ADDR", "REMOTE_PORT",
                                                                 "LOCAL_ADDR", "LOCAL_PORT"};
        RecordedRequest record{.method = request.method,
                               .path = request.path,
                               .header_names = {},
                               .headers = request.headers,
                               .body = request.body,
                               .client_port = request.get_header_value("REMOTE_PORT")};
        for (const auto& [name, value] : request.headers) {
            if (!connection_entries.contains(name)) {
                record.header_names.push_back(name);
            }
        }
        std::lock_guard lock(mutex_);
        requests_.push_back(std::move(record));
        // Unhandled lets routing go on to the handler the test registered.
        return httplib::Server::HandlerResponse::Unhandled;
    });
    // The body is read only after routing starts; each request comes on its own connection.
    server->set_post_routing_handler([this](const httplib::Request& request, httplib::Response&) {
        std::lock_guard lock(mutex_);
        std::string port = request.get_header_value("REMOTE_PORT");
        // The search runs from the newest record, and the client port picks out the record, since
        // each request comes on its own connection.
        for (auto record = requests_.rbegin(); record != requests_.rend(); ++record) {
            if (record->client_port == port) {
                record->body = request.body;
                break;
            }
        }
    });
    // Port 0 is never a valid result, so any value of 0 or below means binding failed.
    port = server->bind_to_any_port("127.0.0.1");
    if (port <= 0) {
        throw std::runtime_error("the local test server could not listen");
    }
    // listen_after_bind blocks until stop(), so it runs on its own thread.
    thread_ = std::thread([this] { server->listen_after_bind(); });
    // stop() does nothing to a server that has not started its loop yet.
    while (!server->is_running()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

LocalServer::~LocalServer() {
    {
        std::lock_guard lock(mutex_);
        // closing_ is set under the lock, so a handler about to wait in hold_until_shutdown either
        // sees it or is woken by the notify that follows.
        closing_ = true;
    }
    // Handlers held in hold_until_shutdown must return first, or the server loop could not finish
    // and join would wait for ever.
    shutting_down_.notify_all();
    server->stop();
    thread_.join();
}

std::string LocalServer::origin() const {
    return std::string(secure_ ? "https" : "http") + "://127.0.0.1:" + std::to_string(port);
}

std::vector<RecordedRequest> LocalServer::requests() {
    std::lock_guard lock(mutex_);
    // A copy is returned so that callers can read it while server threads keep appending.
    return requests_;
}

std::vector<std::string> LocalServer::requested_paths() {
    std::vector<std::string> paths;
    for (const auto& request : requests()) {
        paths.push_back(request.path);
    }
    return paths;
}

void LocalServer::hold_until_shutdown() {
    std::unique_lock lock(mutex_);
    // The predicate also ends the wait when the server began closing before this handler arrived.
    shutting_down_.wait(lock, [this] { return closing_; });
}

} // namespace testing_support
