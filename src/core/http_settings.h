#pragma once
// How the host's requests to the vendor's web site are made; tests point them at a local server.

#include <atomic>
#include <chrono>
#include <string>

namespace core {

struct HttpSettings {
    // A PEM file of root certificates to trust instead of the system's bundle; empty for the
    // system's.
    std::string ca_file;
    // Bounds the whole request: connecting, redirects, sending and reading the answer.
    std::chrono::milliseconds timeout{8000};
    // Once it is true (the application is quitting), a request in flight ends within about a
    // second and a new one fails at once. Null: requests only end by themselves.
    const std::atomic<bool>* abandon = nullptr;
};

} // namespace core
