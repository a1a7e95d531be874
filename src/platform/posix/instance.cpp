/*
 * Gives the single-instance guard its POSIX side: a per-user folder for the socket, and a check of
 * who is on the other end of a connection. private_runtime_dir builds the folder name under
 * runtime_root, creates the folder if needed, then checks whatever is there. peer_is_current_user
 * asks the kernel for the connected peer's credentials.
 */
#include "platform/instance.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {
namespace {

// The runtime folder is used only when its path is absolute and names an existing folder. TMPDIR
// only needs an absolute path. Otherwise the result is /tmp.
std::filesystem::path runtime_root() {
    // $XDG_RUNTIME_DIR is the user's own 0700 folder where the desktop provides one; without it
    // the shared temporary folder is used, and the per-user folder below keeps others out.
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && runtime[0] == '/') {
        struct stat info {};
        if (::stat(runtime, &info) == 0 && S_ISDIR(info.st_mode)) {
            return runtime;
        }
    }
    if (const char* temporary = std::getenv("TMPDIR"); temporary && temporary[0] == '/') {
        return temporary;
    }
    return "/tmp";
}

std::expected<std::filesystem::path, std::string> private_runtime_dir(std::string_view name) {
    // The user id goes into the name, so users sharing /tmp get separate folders: name "app" for
    // uid 1000 gives "app-1000".
    const auto folder = runtime_root() / (std::string(name) + "-" + std::to_string(::getuid()));
    // EEXIST is accepted here. lstat below then judges the existing entry itself, so a link
    // planted there counts as a link and is not followed.
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        return std::unexpected("cannot create " + folder.string() + ": " + std::strerror(errno));
    }
    struct stat info {};
    if (::lstat(folder.c_str(), &info) != 0) {
        return std::unexpected("cannot inspect " + folder.string() + ": " + std::strerror(errno));
    }
    if (!S_ISDIR(info.st_mode) || info.st_uid != ::getuid()) {
        return std::unexpected(folder.string() + " is not a folder of the current user");
    }
    // Any group or other bit refuses the folder; 0750, for example, is rejected.
    if ((info.st_mode & 077) != 0) {
        return std::unexpected(folder.string() + " is open to other users");
    }
    return folder;
}

bool peer_is_current_user(std::intptr_t native_socket) {
    ucred credentials{};
    socklen_t size = sizeof credentials;
    // If the peer's credentials cannot be read, the peer is treated as another user.
    if (::getsockopt(static_cast<int>(native_socket), SOL_SOCKET, SO_PEERCRED, &credentials,
                     &size) != 0) {
        return false;
    }
    return credentials.uid == ::getuid();
}

} // namespace

InstanceOps native_instance_ops() {
    return InstanceOps{
        .private_runtime_dir = private_runtime_dir,
        .peer_is_current_user = peer_is_current_user,
    };
}

} // namespace platform
