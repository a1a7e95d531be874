#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace platform {

// What the single-instance guard needs from the system to keep other users out of its socket.
struct InstanceOps {
    // A folder named after the application that only the current user can enter, in the user's
    // runtime folder, created when missing. Refused (with the reason) when it exists but belongs
    // to someone else, is a link, or is open to other users.
    std::function<std::expected<std::filesystem::path, std::string>(std::string_view name)>
        private_runtime_dir;
    // Whether the process at the other end of a connected local socket runs as the current user.
    std::function<bool(std::intptr_t native_socket)> peer_is_current_user;
};

InstanceOps native_instance_ops();

} // namespace platform
