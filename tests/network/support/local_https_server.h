#pragma once
// An HTTPS server on 127.0.0.1 for one test, recording every request it is sent.

#include "test_certificates.h"

#include <httplib.h>

#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace testing_support {

struct RecordedRequest {
    std::string method;
    std::string path;
    // Header names as sent, without the server's own entries about the connection.
    std::vector<std::string> header_names;
    httplib::Headers headers;
    std::string body;
    std::string client_port;
};

struct LocalServer {
    // An HTTPS server when given certificates, plain HTTP otherwise.
    explicit LocalServer(const TestCertificates* certificates);
    ~LocalServer();
    LocalServer(const LocalServer&) = delete;
    LocalServer& operator=(const LocalServer&) = delete;

    // "https://127.0.0.1:{port}" (or http).
    std::string origin() const;
    std::vector<RecordedRequest> requests();
    std::vector<std::string> requested_paths();
    // Blocks the handler that calls it until the server shuts down.
    void hold_until_shutdown();

    std::unique_ptr<httplib::Server> server;
    int port = -1;

  private:
    bool secure_;
    std::thread thread_;
    std::mutex mutex_;
    std::condition_variable shutting_down_;
    bool closing_ = false;
    std::vector<RecordedRequest> requests_;
};

} // namespace testing_support
