#include "platform/posix/standin_store.h"

#include "platform/files.h"

#include <cerrno>
#include <cstdlib>
#include <pwd.h>
#include <unistd.h>

namespace platform::standins {

namespace fs = std::filesystem;

// XDG_CONFIG_HOME is used if absolute; otherwise HOME/.config if HOME is non-empty; otherwise the
// password entry's home plus .config. If none exists, the result is ENOENT.
std::expected<fs::path, OsCode> state_folder() {
    fs::path config;
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && xdg[0] == '/') {
        config = xdg;
    } else if (const char* home = std::getenv("HOME"); home && *home) {
        config = fs::path(home) / ".config";
    } else if (const passwd* entry = getpwuid(getuid()); entry && entry->pw_dir) {
        config = fs::path(entry->pw_dir) / ".config";
    } else {
        return std::unexpected(ENOENT);
    }
    fs::path folder = config / "corvel-dezuro-standins";
    // A folder that already exists is not an error.
    if (auto made = native_file_ops().create_directories(folder); !made) {
        return std::unexpected(made.error());
    }
    return folder;
}

} // namespace platform::standins
