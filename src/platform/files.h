#pragma once

#include "system.h"

#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

struct FileAttributes {
    bool is_directory = false;
    // A plain file of bytes: not a folder, pipe, socket or device.
    bool is_regular_file = false;
    std::uintmax_t size = 0;
};

// Which drive (mounted file system, volume) a folder is on.
using DriveId = std::uint64_t;

struct AppendError {
    enum class Stage { open, write };
    Stage stage;
    OsCode code;
};

struct FileOps {
    // Links are followed; a path whose attributes cannot be read counts as absent.
    std::function<std::expected<FileAttributes, OsCode>(const std::filesystem::path&)> attributes;
    // Creates the folder and every missing parent; an existing folder is no error.
    std::function<std::expected<void, OsCode>(const std::filesystem::path&)> create_directories;
    std::function<std::expected<void, OsCode>(const std::filesystem::path&)> remove_file;
    // A pipe, a socket or a device is refused with not_a_regular_file before anything could wait
    // on it, here and in every operation below that opens a file to read, write or empty it.
    std::function<std::expected<std::string, OsCode>(const std::filesystem::path&)> read_file;
    // The names of a folder's entries, in no particular order.
    std::function<std::expected<std::vector<std::filesystem::path>, OsCode>(
        const std::filesystem::path&)>
        list_folder;
    // The file a path stands for: when the path is a symbolic link, the file at the end of its
    // links (which may lie in another folder or on another drive); any other path, also one where
    // nothing is, as it is. A link whose file cannot be reached gives the error that reaching it
    // gave.
    std::function<std::expected<std::filesystem::path, OsCode>(const std::filesystem::path&)>
        resolve_links;
    // Where a path's links lead now, whether or not anything is there: for a symbolic link, the
    // path at the end of its links, in the form resolve_links gives for a file that is there; any
    // other path as it is. A folder on the way that cannot be reached gives the error that
    // reaching it gave.
    std::function<std::expected<std::filesystem::path, OsCode>(const std::filesystem::path&)>
        link_destination;
    // The drive the folder is on (links followed). Another drive mounted at the same place, or
    // the folder a drive was mounted on once it is gone, gives another id.
    std::function<std::expected<DriveId, OsCode>(const std::filesystem::path&)> drive_of;
    // Whether an error of these operations means that nothing is at the path.
    std::function<bool(OsCode)> is_not_found;
    // Writes the bytes to a temporary file beside the target, flushes it to disk and renames it
    // over the target, so a crash never leaves a truncated file. A target that exists keeps its
    // permissions (its mode bits; on Windows its attributes and access list), and one that is
    // read-only is refused as a truncating write would refuse it, and so is a pipe, a socket or a
    // device, which the rename would replace. On failure the target is untouched and no
    // temporary file is left behind.
    std::function<std::expected<void, OsCode>(const std::filesystem::path&, std::string_view)>
        write_file_atomically;
    // The same for a new file that copies another: the new file takes the permissions of the
    // original (its mode bits; on Windows its attributes and access list), so a copy of a private
    // file is as private as the file.
    std::function<std::expected<void, OsCode>(const std::filesystem::path& target,
                                              std::string_view bytes,
                                              const std::filesystem::path& original)>
        write_copy_atomically;
    // Cuts an existing file to nothing where it stands: a link to it, its permissions and its
    // folder stay as they are, and no other file is made. Nothing at the path is an error.
    std::function<std::expected<void, OsCode>(const std::filesystem::path&)> empty_file;
    // Opens for appending (created when missing, shared with other readers and writers).
    std::function<std::expected<void, AppendError>(const std::filesystem::path&, std::string_view)>
        append_to_file;
};

FileOps native_file_ops();

} // namespace platform
