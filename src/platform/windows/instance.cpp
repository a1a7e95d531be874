#include "platform/instance.h"

#include "platform/windows/error_text.h"
#include "platform/windows/wide_text.h"

#include <windows.h>

#include <knownfolders.h>
#include <shlobj.h>

#include <memory>
#include <vector>

namespace platform {
namespace {

namespace fs = std::filesystem;

// The user's local application-data folder is the user's own: its default access list admits
// only the user, the system and administrators, so a folder made inside inherits that.
std::expected<fs::path, std::string> local_data_root() {
    PWSTR folder = nullptr;
    HRESULT result = SHGetKnownFolderPath(FOLDERID_LocalAppData, KF_FLAG_CREATE, nullptr, &folder);
    if (FAILED(result) || folder == nullptr) {
        CoTaskMemFree(folder);
        return std::unexpected(std::string("the local application-data folder is unknown"));
    }
    fs::path root(folder);
    CoTaskMemFree(folder);
    return root;
}

std::expected<fs::path, std::string> private_runtime_dir(std::string_view name) {
    auto root = local_data_root();
    if (!root) {
        return std::unexpected(root.error());
    }
    fs::path folder = *root / fs::path(std::u8string(name.begin(), name.end()));
    std::string shown = windows::utf8_from_wide(folder.native());
    if (!CreateDirectoryW(folder.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) {
        return std::unexpected("cannot create " + shown + ": " +
                               windows::system_error_text(static_cast<OsCode>(GetLastError())));
    }
    DWORD attributes = GetFileAttributesW(folder.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        return std::unexpected("cannot inspect " + shown + ": " +
                               windows::system_error_text(static_cast<OsCode>(GetLastError())));
    }
    // A link could lead anywhere, also into a folder that others can enter.
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0 ||
        (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
        return std::unexpected(shown + " is not a folder of the current user");
    }
    return folder;
}

struct HandleCloser {
    void operator()(HANDLE handle) const { CloseHandle(handle); }
};
using OwnedHandle = std::unique_ptr<void, HandleCloser>;

// The user account a process runs as, as the bytes of its security identifier.
std::vector<BYTE> process_user(HANDLE process) {
    HANDLE token = nullptr;
    if (!OpenProcessToken(process, TOKEN_QUERY, &token)) {
        return {};
    }
    OwnedHandle owned_token(token);
    DWORD size = 0;
    GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    std::vector<BYTE> buffer(size);
    if (size == 0 || !GetTokenInformation(token, TokenUser, buffer.data(), size, &size)) {
        return {};
    }
    PSID sid = reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid;
    if (!IsValidSid(sid)) {
        return {};
    }
    auto* bytes = static_cast<BYTE*>(sid);
    return std::vector<BYTE>(bytes, bytes + GetLengthSid(sid));
}

// The local socket is a named pipe here: the client's process is asked for its user.
bool peer_is_current_user(std::intptr_t native_socket) {
    ULONG client = 0;
    if (!GetNamedPipeClientProcessId(reinterpret_cast<HANDLE>(native_socket), &client) ||
        client == 0) {
        return false;
    }
    OwnedHandle process(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, client));
    if (!process) {
        return false;
    }
    std::vector<BYTE> peer = process_user(process.get());
    std::vector<BYTE> own = process_user(GetCurrentProcess());
    return !peer.empty() && peer == own;
}

} // namespace

InstanceOps native_instance_ops() {
    return InstanceOps{
        .private_runtime_dir = private_runtime_dir,
        .peer_is_current_user = peer_is_current_user,
    };
}

} // namespace platform
