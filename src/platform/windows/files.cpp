#include "platform/files.h"

#include <windows.h>

#include <aclapi.h>
#include <winioctl.h>

#include <atomic>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace platform {
namespace {

namespace fs = std::filesystem;

constexpr DWORD share_all = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// Closes a handle when it goes out of scope.
struct HandleCloser {
    HANDLE handle;
    ~HandleCloser() {
        if (handle != INVALID_HANDLE_VALUE && handle != nullptr) {
            CloseHandle(handle);
        }
    }
};

OsCode last_error() {
    return static_cast<OsCode>(GetLastError());
}

// Opening the path itself, rather than asking for its attributes by name, follows links to
// their target as the attribute read promises. Backup semantics lets a folder be opened too.
std::expected<FileAttributes, OsCode> attributes(const fs::path& path) {
    HANDLE file = CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES, share_all, nullptr, OPEN_EXISTING,
                              FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return std::unexpected(last_error());
    }
    HandleCloser closer{file};
    // Pipes and devices have no file information of their own and are never plain files.
    if (GetFileType(file) != FILE_TYPE_DISK) {
        return FileAttributes{};
    }
    BY_HANDLE_FILE_INFORMATION info{};
    if (!GetFileInformationByHandle(file, &info)) {
        return std::unexpected(last_error());
    }
    const bool is_directory = (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    return FileAttributes{
        .is_directory = is_directory,
        .is_regular_file = !is_directory,
        .size = (static_cast<std::uintmax_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow,
    };
}

bool names_a_folder(const fs::path& path) {
    auto found = attributes(path);
    return found && found->is_directory;
}

std::expected<void, OsCode> create_directories(const fs::path& path) {
    // Walk up to the nearest folder that exists, then create the missing ones top down.
    std::vector<fs::path> missing;
    for (fs::path current = path; !current.empty(); current = current.parent_path()) {
        if (GetFileAttributesW(current.c_str()) != INVALID_FILE_ATTRIBUTES) {
            break;
        }
        missing.push_back(current);
        if (current.parent_path() == current || !current.has_relative_path()) {
            break;
        }
    }
    for (auto folder = missing.rbegin(); folder != missing.rend(); ++folder) {
        if (!CreateDirectoryW(folder->c_str(), nullptr)) {
            OsCode code = last_error();
            // Someone else may have made it meanwhile.
            if (code == ERROR_ALREADY_EXISTS && names_a_folder(*folder)) {
                continue;
            }
            return std::unexpected(code);
        }
    }
    if (!names_a_folder(path)) {
        return std::unexpected(static_cast<OsCode>(ERROR_ALREADY_EXISTS));
    }
    return {};
}

std::expected<void, OsCode> remove_file(const fs::path& path) {
    if (!DeleteFileW(path.c_str())) {
        return std::unexpected(last_error());
    }
    return {};
}

bool write_all(HANDLE file, std::string_view bytes) {
    while (!bytes.empty()) {
        DWORD chunk = bytes.size() > 0x40000000 ? 0x40000000 : static_cast<DWORD>(bytes.size());
        DWORD written = 0;
        if (!WriteFile(file, bytes.data(), chunk, &written, nullptr)) {
            return false;
        }
        bytes.remove_prefix(written);
    }
    return true;
}

// Opens a file of bytes. A pipe or a device (a link may lead to one) is refused before anything
// is read from or written to it: that could wait for a peer that never comes.
std::expected<HANDLE, OsCode> open_plain(const fs::path& path, DWORD access, DWORD disposition) {
    HANDLE file = CreateFileW(path.c_str(), access, share_all, nullptr, disposition,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return std::unexpected(last_error());
    }
    if (GetFileType(file) != FILE_TYPE_DISK) {
        CloseHandle(file);
        return std::unexpected(not_a_regular_file);
    }
    return file;
}

std::expected<std::string, OsCode> read_file(const fs::path& path) {
    auto opened = open_plain(path, GENERIC_READ, OPEN_EXISTING);
    if (!opened) {
        return std::unexpected(opened.error());
    }
    HANDLE file = *opened;
    HandleCloser closer{file};
    std::string content;
    std::vector<char> buffer(65536);
    for (;;) {
        DWORD count = 0;
        if (!ReadFile(file, buffer.data(), static_cast<DWORD>(buffer.size()), &count, nullptr)) {
            return std::unexpected(last_error());
        }
        if (count == 0) {
            break;
        }
        content.append(buffer.data(), count);
    }
    return content;
}

std::expected<std::vector<fs::path>, OsCode> list_folder(const fs::path& folder) {
    WIN32_FIND_DATAW found{};
    HANDLE search = FindFirstFileW((folder / L"*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) {
        return std::unexpected(last_error());
    }
    std::vector<fs::path> names;
    do {
        std::wstring_view name = found.cFileName;
        if (name != L"." && name != L"..") {
            names.emplace_back(name);
        }
    } while (FindNextFileW(search, &found));
    OsCode code = last_error();
    FindClose(search);
    if (code != ERROR_NO_MORE_FILES) {
        return std::unexpected(code);
    }
    return names;
}

// The system names the final file in its own long form ("\\?\C:\..." or "\\?\UNC\server\...");
// the short form is what every other call and the user expect.
fs::path without_long_path_prefix(std::wstring path) {
    constexpr std::wstring_view unc = L"\\\\?\\UNC\\";
    constexpr std::wstring_view local = L"\\\\?\\";
    if (path.starts_with(unc)) {
        return fs::path(L"\\\\" + path.substr(unc.size()));
    }
    if (path.starts_with(local)) {
        return fs::path(path.substr(local.size()));
    }
    return fs::path(std::move(path));
}

// The path the system gives for an open file or folder, in its short form.
std::expected<fs::path, OsCode> final_path_of(HANDLE file) {
    std::wstring final_path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = GetFinalPathNameByHandleW(file, final_path.data(),
                                                       static_cast<DWORD>(final_path.size()),
                                                       FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
        if (length == 0) {
            return std::unexpected(last_error());
        }
        if (length < final_path.size()) {
            final_path.resize(length);
            return without_long_path_prefix(std::move(final_path));
        }
        final_path.resize(length); // too small: length is the size needed, with the final NUL
    }
}

std::expected<fs::path, OsCode> resolve_links(const fs::path& path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) {
        return path;
    }
    // Opened without FILE_FLAG_OPEN_REPARSE_POINT, the handle is the file at the end of the links.
    HANDLE file = CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES, share_all, nullptr, OPEN_EXISTING,
                              FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return std::unexpected(last_error());
    }
    HandleCloser closer{file};
    return final_path_of(file);
}

bool is_not_found(OsCode code) {
    return code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND;
}

// What a symbolic link or a junction holds, read from its reparse point without following it;
// nothing for a reparse point of another kind (a file of a cloud drive, say), which is no link.
// The layout is the documented one: the tag, the length of the data and a reserved word; then
// the offsets and lengths of the substitute and the print name, in bytes into the name buffer;
// then, for a symbolic link only, its flags.
std::expected<std::optional<fs::path>, OsCode> read_link(const fs::path& link) {
    constexpr DWORD symlink_tag = 0xA000000C;
    constexpr DWORD junction_tag = 0xA0000003;
    constexpr DWORD relative_flag = 0x1;
    constexpr std::size_t names_at = 8;
    HANDLE file = CreateFileW(link.c_str(), FILE_READ_ATTRIBUTES, share_all, nullptr, OPEN_EXISTING,
                              FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return std::unexpected(last_error());
    }
    HandleCloser closer{file};
    std::vector<unsigned char> data(MAXIMUM_REPARSE_DATA_BUFFER_SIZE);
    DWORD size = 0;
    if (!DeviceIoControl(file, FSCTL_GET_REPARSE_POINT, nullptr, 0, data.data(),
                         static_cast<DWORD>(data.size()), &size, nullptr)) {
        return std::unexpected(last_error());
    }
    auto field = [&](std::size_t at, auto value) {
        if (at + sizeof value <= size) {
            std::memcpy(&value, data.data() + at, sizeof value);
        }
        return value;
    };
    const DWORD tag = field(0, DWORD{0});
    if (tag != symlink_tag && tag != junction_tag) {
        return std::nullopt;
    }
    const std::size_t buffer_at = names_at + 8 + (tag == symlink_tag ? 4 : 0);
    const bool relative = tag == symlink_tag && (field(names_at + 8, DWORD{0}) & relative_flag);
    auto name = [&](std::size_t offset_at) -> std::optional<std::wstring> {
        const std::size_t offset = field(offset_at, WORD{0});
        const std::size_t length = field(offset_at + 2, WORD{0});
        if (length == 0 || buffer_at + offset + length > size) {
            return std::nullopt;
        }
        std::wstring text(length / sizeof(wchar_t), L'\0');
        std::memcpy(text.data(), data.data() + buffer_at + offset, text.size() * sizeof(wchar_t));
        return text;
    };
    // The print name is the path as the user gave it; the substitute name is the system's own
    // form of it, "\??\C:\..." for an absolute one.
    std::optional<std::wstring> target = name(names_at + 4);
    if (!target) {
        target = name(names_at);
        constexpr std::wstring_view object_prefix = L"\\??\\";
        if (target && target->starts_with(object_prefix)) {
            target->erase(0, object_prefix.size());
        }
    }
    if (!target) {
        return std::unexpected(static_cast<OsCode>(ERROR_INVALID_REPARSE_DATA));
    }
    fs::path leads_to(*target);
    if (relative || leads_to.is_relative()) {
        return link.parent_path() / leads_to;
    }
    return leads_to;
}

// The system follows the links only to a file that is there, so the chain is followed here, and
// only the folder it ends in is resolved.
std::expected<fs::path, OsCode> link_destination(const fs::path& path) {
    constexpr int most_links = 63; // as the system follows in one path
    fs::path at = path;
    for (int hops = 0;; ++hops) {
        const DWORD attributes = GetFileAttributesW(at.c_str());
        if (attributes == INVALID_FILE_ATTRIBUTES) {
            const OsCode code = last_error();
            if (code != ERROR_FILE_NOT_FOUND) {
                return std::unexpected(code);
            }
            break;
        }
        if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) {
            break;
        }
        if (hops == most_links) {
            return std::unexpected(static_cast<OsCode>(ERROR_CANT_RESOLVE_FILENAME));
        }
        auto next = read_link(at);
        if (!next) {
            return std::unexpected(next.error());
        }
        if (!*next) {
            break;
        }
        at = **next;
    }
    if (at == path) {
        return path;
    }
    HANDLE folder = CreateFileW(at.parent_path().c_str(), FILE_READ_ATTRIBUTES, share_all, nullptr,
                                OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (folder == INVALID_HANDLE_VALUE) {
        return std::unexpected(last_error());
    }
    HandleCloser closer{folder};
    auto resolved = final_path_of(folder);
    if (!resolved) {
        return std::unexpected(resolved.error());
    }
    return *resolved / at.filename();
}

std::expected<DriveId, OsCode> drive_of(const fs::path& folder) {
    HANDLE file = CreateFileW(folder.c_str(), FILE_READ_ATTRIBUTES, share_all, nullptr,
                              OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return std::unexpected(last_error());
    }
    HandleCloser closer{file};
    BY_HANDLE_FILE_INFORMATION info{};
    if (!GetFileInformationByHandle(file, &info)) {
        return std::unexpected(last_error());
    }
    return static_cast<DriveId>(info.dwVolumeSerialNumber);
}

fs::path temporary_sibling(const fs::path& target) {
    static std::atomic<unsigned> counter{0};
    fs::path name = target.filename();
    name += L".tmp-" + std::to_wstring(GetCurrentProcessId()) + L"-" + std::to_wstring(counter++);
    return target.parent_path() / name;
}

// Attributes that say how the user keeps the file, rather than what state it is in.
constexpr DWORD kept_attributes = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                                  FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

// Gives the new file the access list of the one it replaces, so a file its owner made private
// stays private. ReplaceFileW would do it too, but can leave a file of its own behind when the
// target is held open. Without a list to copy, the new file keeps the folder's.
void copy_access_list(const fs::path& from, const fs::path& to) {
    PACL list = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (GetNamedSecurityInfoW(from.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr,
                              nullptr, &list, nullptr, &descriptor) != ERROR_SUCCESS) {
        return;
    }
    SECURITY_DESCRIPTOR_CONTROL control = 0;
    DWORD revision = 0;
    if (list && GetSecurityDescriptorControl(descriptor, &control, &revision)) {
        // A list cut off from the folder's stays cut off; one that follows it goes on following.
        const SECURITY_INFORMATION which =
            DACL_SECURITY_INFORMATION |
            ((control & SE_DACL_PROTECTED) != 0 ? PROTECTED_DACL_SECURITY_INFORMATION
                                                : UNPROTECTED_DACL_SECURITY_INFORMATION);
        SetNamedSecurityInfoW(const_cast<wchar_t*>(to.c_str()), SE_FILE_OBJECT, which, nullptr,
                              nullptr, list, nullptr);
    }
    LocalFree(descriptor);
}

// Gives the new file what the owner set on the one it stands for: the attributes that say how the
// user keeps it and its access list. The attributes go last: setting an access list may clear
// the read-only attribute.
void dress_like(const fs::path& model, DWORD model_attributes, DWORD kept,
                const fs::path& temporary) {
    copy_access_list(model, temporary);
    const DWORD given = model_attributes & kept;
    SetFileAttributesW(temporary.c_str(), given != 0 ? given : FILE_ATTRIBUTE_NORMAL);
}

// Puts the finished temporary file in the target's place. A target that exists keeps what its
// owner set: a read-only one is refused as a truncating write would refuse it, and the new file
// takes its attributes and access list.
std::expected<void, OsCode> put_in_place(const fs::path& temporary, const fs::path& target) {
    const DWORD existing = GetFileAttributesW(target.c_str());
    if (existing != INVALID_FILE_ATTRIBUTES && (existing & FILE_ATTRIBUTE_DIRECTORY) == 0) {
        if ((existing & FILE_ATTRIBUTE_READONLY) != 0) {
            return std::unexpected(static_cast<OsCode>(ERROR_ACCESS_DENIED));
        }
        dress_like(target, existing, kept_attributes, temporary);
    }
    if (!MoveFileExW(temporary.c_str(), target.c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        return std::unexpected(last_error());
    }
    return {};
}

// Writes the bytes to a new temporary file beside the target and flushes them; gives its path.
std::expected<fs::path, OsCode> write_temporary_beside(const fs::path& target,
                                                       std::string_view bytes) {
    fs::path temporary;
    HANDLE file = INVALID_HANDLE_VALUE;
    for (int attempt = 0; attempt < 100 && file == INVALID_HANDLE_VALUE; ++attempt) {
        temporary = temporary_sibling(target);
        file = CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_EXISTS) {
            return std::unexpected(last_error());
        }
    }
    if (file == INVALID_HANDLE_VALUE) {
        return std::unexpected(static_cast<OsCode>(ERROR_FILE_EXISTS));
    }
    if (!write_all(file, bytes) || !FlushFileBuffers(file)) {
        OsCode code = last_error();
        CloseHandle(file);
        DeleteFileW(temporary.c_str());
        return std::unexpected(code);
    }
    CloseHandle(file);
    return temporary;
}

std::expected<void, OsCode> write_file_atomically(const fs::path& target, std::string_view bytes) {
    auto temporary = write_temporary_beside(target, bytes);
    if (!temporary) {
        return std::unexpected(temporary.error());
    }
    if (auto placed = put_in_place(*temporary, target); !placed) {
        DeleteFileW(temporary->c_str());
        return placed;
    }
    return {};
}

// A copy is a new file, so nothing of the target's is kept; it is read-only when its original is.
std::expected<void, OsCode> write_copy_atomically(const fs::path& target, std::string_view bytes,
                                                  const fs::path& original) {
    const DWORD model = GetFileAttributesW(original.c_str());
    if (model == INVALID_FILE_ATTRIBUTES) {
        return std::unexpected(last_error());
    }
    auto temporary = write_temporary_beside(target, bytes);
    if (!temporary) {
        return std::unexpected(temporary.error());
    }
    dress_like(original, model, kept_attributes | FILE_ATTRIBUTE_READONLY, *temporary);
    if (!MoveFileExW(temporary->c_str(), target.c_str(), MOVEFILE_WRITE_THROUGH)) {
        OsCode code = last_error();
        SetFileAttributesW(temporary->c_str(), FILE_ATTRIBUTE_NORMAL);
        DeleteFileW(temporary->c_str());
        return std::unexpected(code);
    }
    return {};
}

std::expected<void, OsCode> empty_file(const fs::path& path) {
    auto opened = open_plain(path, GENERIC_WRITE, TRUNCATE_EXISTING);
    if (!opened) {
        return std::unexpected(opened.error());
    }
    CloseHandle(*opened);
    return {};
}

// Shared for reading, writing and deleting, so another program may hold the log open (or even
// delete it) while an entry is appended.
std::expected<void, AppendError> append_to_file(const fs::path& path, std::string_view bytes) {
    auto opened = open_plain(path, FILE_APPEND_DATA, OPEN_ALWAYS);
    if (!opened) {
        return std::unexpected(AppendError{AppendError::Stage::open, opened.error()});
    }
    HANDLE file = *opened;
    HandleCloser closer{file};
    if (!write_all(file, bytes)) {
        return std::unexpected(AppendError{AppendError::Stage::write, last_error()});
    }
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
