#include "platform/files.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {
namespace {

namespace fs = std::filesystem;

std::expected<FileAttributes, OsCode> attributes(const fs::path& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        return std::unexpected(errno);
    }
    return FileAttributes{.is_directory = S_ISDIR(info.st_mode),
                          .is_regular_file = S_ISREG(info.st_mode),
                          .size = static_cast<std::uintmax_t>(info.st_size)};
}

std::expected<void, OsCode> create_directories(const fs::path& path) {
    std::error_code error;
    fs::create_directories(path, error);
    if (error) {
        return std::unexpected(error.value());
    }
    return {};
}

std::expected<void, OsCode> remove_file(const fs::path& path) {
    if (::unlink(path.c_str()) != 0) {
        return std::unexpected(errno);
    }
    return {};
}

bool write_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

// A pipe, a socket or a device: opening, reading or writing one can wait for a peer that never
// comes. A folder is none of these; the operation on it fails with its own error.
bool is_special(mode_t mode) {
    return !S_ISREG(mode) && !S_ISDIR(mode);
}

// Opens a file of bytes without waiting. A special file is refused before it is opened, so no
// peer of a pipe ever sees the application, and once more after, in case one was put in the
// file's place meanwhile: opened without blocking, a pipe cannot hold the open itself.
std::expected<int, OsCode> open_plain(const fs::path& path, int flags, mode_t mode = 0) {
    struct stat info {};
    if (::stat(path.c_str(), &info) == 0 && is_special(info.st_mode)) {
        return std::unexpected(not_a_regular_file);
    }
    int fd = ::open(path.c_str(), flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, mode);
    // Another program's lease on a plain file (a file server's, say) refuses an open that may not
    // wait. The system breaks a lease within a bound of its own, so this open may wait for it, as
    // any other program's would; no pipe answers so.
    if (fd < 0 && errno == EWOULDBLOCK && ::stat(path.c_str(), &info) == 0 &&
        S_ISREG(info.st_mode)) {
        fd = ::open(path.c_str(), flags | O_NOCTTY | O_CLOEXEC, mode);
    }
    if (fd < 0) {
        return std::unexpected(errno);
    }
    if (::fstat(fd, &info) != 0) {
        int code = errno;
        ::close(fd);
        return std::unexpected(code);
    }
    if (is_special(info.st_mode)) {
        ::close(fd);
        return std::unexpected(not_a_regular_file);
    }
    // A plain file never waits; the flag only mattered while it could have been a pipe.
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

std::expected<std::string, OsCode> read_file(const fs::path& path) {
    auto opened = open_plain(path, O_RDONLY);
    if (!opened) {
        return std::unexpected(opened.error());
    }
    int fd = *opened;
    std::string content;
    char buffer[65536];
    for (;;) {
        ssize_t count = ::read(fd, buffer, sizeof buffer);
        if (count < 0) {
            if (errno == EINTR) {
                continue;
            }
            int code = errno;
            ::close(fd);
            return std::unexpected(code);
        }
        if (count == 0) {
            break;
        }
        content.append(buffer, static_cast<std::size_t>(count));
    }
    ::close(fd);
    return content;
}

std::expected<std::vector<fs::path>, OsCode> list_folder(const fs::path& folder) {
    std::error_code error;
    std::vector<fs::path> names;
    for (fs::directory_iterator entry(folder, error), end; !error && entry != end;
         entry.increment(error)) {
        names.push_back(entry->path().filename());
    }
    if (error) {
        return std::unexpected(error.value());
    }
    return names;
}

std::expected<fs::path, OsCode> resolve_links(const fs::path& path) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) {
        return path;
    }
    char* resolved = ::realpath(path.c_str(), nullptr);
    if (!resolved) {
        return std::unexpected(errno);
    }
    fs::path target(resolved);
    std::free(resolved);
    return target;
}

// realpath gives up when the last link of a chain leads nowhere, so the chain is followed here,
// and only the folder it ends in is resolved.
std::expected<fs::path, OsCode> link_destination(const fs::path& path) {
    constexpr int most_links = 40; // as the kernel allows in one path
    fs::path at = path;
    struct stat info {};
    for (int hops = 0;; ++hops) {
        if (::lstat(at.c_str(), &info) != 0) {
            if (errno != ENOENT) {
                return std::unexpected(errno);
            }
            break;
        }
        if (!S_ISLNK(info.st_mode)) {
            break;
        }
        if (hops == most_links) {
            return std::unexpected(ELOOP);
        }
        std::error_code error;
        fs::path next = fs::read_symlink(at, error);
        if (error) {
            return std::unexpected(error.value());
        }
        at = next.is_absolute() ? next : at.parent_path() / next;
    }
    if (at == path) {
        return path;
    }
    fs::path folder = at.parent_path().empty() ? fs::path(".") : at.parent_path();
    char* resolved = ::realpath(folder.c_str(), nullptr);
    if (!resolved) {
        return std::unexpected(errno);
    }
    fs::path destination = fs::path(resolved) / at.filename();
    std::free(resolved);
    return destination;
}

std::expected<DriveId, OsCode> drive_of(const fs::path& folder) {
    struct stat info {};
    if (::stat(folder.c_str(), &info) != 0) {
        return std::unexpected(errno);
    }
    return static_cast<DriveId>(info.st_dev);
}

bool is_not_found(OsCode code) {
    return code == ENOENT || code == ENOTDIR;
}

fs::path temporary_sibling(const fs::path& target) {
    static std::atomic<unsigned> counter{0};
    fs::path name = target.filename();
    name += ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
    return target.parent_path() / name;
}

// The file being replaced, as its owner set it up: a read-only file is refused as a truncating
// write would refuse it (also for root, who may write anything), and the mode bits are given to
// the new file, so a private file stays private and a shared one stays shared. Nothing to keep
// when there is no plain file yet. A pipe or a device stays: the rename would replace it.
std::expected<std::optional<mode_t>, OsCode> mode_to_keep(const fs::path& target) {
    struct stat info {};
    if (::stat(target.c_str(), &info) != 0) {
        return std::nullopt;
    }
    if (is_special(info.st_mode)) {
        return std::unexpected(not_a_regular_file);
    }
    if (!S_ISREG(info.st_mode)) {
        return std::nullopt;
    }
    if (::access(target.c_str(), W_OK) != 0) {
        return std::unexpected(errno);
    }
    if ((info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) {
        return std::unexpected(EACCES);
    }
    return info.st_mode & 0777;
}

// Writes the bytes beside the target, gives them the mode when there is one, flushes them and
// renames them over the target.
std::expected<void, OsCode> write_through_temporary(const fs::path& target, std::string_view bytes,
                                                    std::optional<mode_t> mode) {
    fs::path temporary;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temporary = temporary_sibling(target);
        fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST) {
            return std::unexpected(errno);
        }
    }
    if (fd < 0) {
        return std::unexpected(EEXIST);
    }
    // The mode is set before any byte is written, so no other user can read them meanwhile.
    if ((mode && ::fchmod(fd, *mode) != 0) || !write_all(fd, bytes) || ::fsync(fd) != 0) {
        int code = errno;
        ::close(fd);
        ::unlink(temporary.c_str());
        return std::unexpected(code);
    }
    if (::close(fd) != 0) {
        int code = errno;
        ::unlink(temporary.c_str());
        return std::unexpected(code);
    }
    if (::rename(temporary.c_str(), target.c_str()) != 0) {
        int code = errno;
        ::unlink(temporary.c_str());
        return std::unexpected(code);
    }
    // Make the rename itself durable; a failure here cannot undo the completed write.
    fs::path folder = target.parent_path().empty() ? fs::path(".") : target.parent_path();
    if (int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return {};
}

std::expected<void, OsCode> write_file_atomically(const fs::path& target, std::string_view bytes) {
    auto kept_mode = mode_to_keep(target);
    if (!kept_mode) {
        return std::unexpected(kept_mode.error());
    }
    return write_through_temporary(target, bytes, *kept_mode);
}

std::expected<void, OsCode> write_copy_atomically(const fs::path& target, std::string_view bytes,
                                                  const fs::path& original) {
    struct stat info {};
    if (::stat(original.c_str(), &info) != 0) {
        return std::unexpected(errno);
    }
    return write_through_temporary(target, bytes, info.st_mode & 0777);
}

std::expected<void, OsCode> empty_file(const fs::path& path) {
    auto opened = open_plain(path, O_WRONLY | O_TRUNC);
    if (!opened) {
        return std::unexpected(opened.error());
    }
    ::close(*opened);
    return {};
}

std::expected<void, AppendError> append_to_file(const fs::path& path, std::string_view bytes) {
    auto opened = open_plain(path, O_WRONLY | O_APPEND | O_CREAT, 0666);
    if (!opened) {
        return std::unexpected(AppendError{AppendError::Stage::open, opened.error()});
    }
    int fd = *opened;
    if (!write_all(fd, bytes)) {
        int code = errno;
        ::close(fd);
        return std::unexpected(AppendError{AppendError::Stage::write, code});
    }
    ::close(fd);
    return {};
}

} // namespace

FileOps native_file_ops() {
    return FileOps{
        .attributes = attributes,
        .create_directories = create_directories,
        .remove_file = remove_file,
        .read_file = read_file,
        .list_folder = list_folder,
        .resolve_links = resolve_links,
        .link_destination = link_destination,
        .drive_of = drive_of,
        .is_not_found = is_not_found,
        .write_file_atomically = write_file_atomically,
        .write_copy_atomically = write_copy_atomically,
        .empty_file = empty_file,
        .append_to_file = append_to_file,
    };
}

} // namespace platform
