/*
 * Finds the file of a system tool that is named on its own by trying a fixed list of folders in
 * order. tool_search_folders builds that list from the host's folder, the system and Windows
 * folders and the split PATH. find_tool walks the list with a file test that the caller passes in,
 * such as is_regular_file.
 */
#include "platform/windows/tool_lookup.h"

#include "platform/windows/executable_path.h"

#include <windows.h>

#include <string>

namespace platform::windows {

namespace fs = std::filesystem;

std::optional<fs::path> find_tool(std::wstring_view name, std::span<const fs::path> folders,
                                  const std::function<bool(const fs::path&)>& is_file) {
    fs::path file(name);
    // has_extension looks only at the last dot, so "cmd" becomes "cmd.exe" while a name such as
    // "tool.v2" is kept as it is.
    if (!file.has_extension()) {
        file += L".exe";
    }
    // A name with any folder or root part is checked alone and never joined to a search folder.
    if (file.has_parent_path() || file.has_root_path()) {
        if (is_file(file)) {
            return file;
        }
        return std::nullopt;
    }
    for (const auto& folder : folders) {
        fs::path candidate = folder / file;
        if (is_file(candidate)) {
            return candidate;
        }
    }
    return std::nullopt;
}

std::vector<fs::path> split_search_path(std::wstring_view path_value) {
    std::vector<fs::path> folders;
    while (!path_value.empty()) {
        std::size_t end = path_value.find(L';');
        std::wstring entry(path_value.substr(0, end));
        // With no semicolon left, the whole rest is the last entry; otherwise the entry and its
        // semicolon are consumed, so "A;;\"B\"; " yields A and B.
        path_value.remove_prefix(end == std::wstring_view::npos ? path_value.size() : end + 1);
        std::erase(entry, L'"');
        if (entry.find_first_not_of(L" \t") != std::wstring::npos) {
            folders.emplace_back(entry);
        }
    }
    return folders;
}

namespace {

// Calls a Win32 function of the GetXxxDirectoryW kind, growing the buffer as it asks.
template <typename Getter> std::wstring query_folder(Getter get) {
    std::wstring buffer(MAX_PATH, L'\0');
    for (;;) {
        UINT length = get(buffer.data(), static_cast<UINT>(buffer.size()));
        if (length == 0) {
            return {};
        }
        // A length below the size is the text without its terminator; otherwise it is the size
        // needed, terminator included, and the call repeats.
        if (length < buffer.size()) {
            buffer.resize(length);
            return buffer;
        }
        buffer.resize(length + 1);
    }
}

} // namespace

std::vector<fs::path> tool_search_folders() {
    std::vector<fs::path> folders;
    if (auto executable = executable_path()) {
        folders.push_back(executable->parent_path());
    }
    if (auto system = query_folder([](wchar_t* b, UINT n) { return GetSystemDirectoryW(b, n); });
        !system.empty()) {
        folders.emplace_back(system);
    }
    if (auto windows = query_folder([](wchar_t* b, UINT n) { return GetWindowsDirectoryW(b, n); });
        !windows.empty()) {
        folders.emplace_back(windows);
    }
    DWORD needed = GetEnvironmentVariableW(L"PATH", nullptr, 0);
    if (needed > 0) {
        std::wstring value(needed, L'\0');
        DWORD length = GetEnvironmentVariableW(L"PATH", value.data(), needed);
        // needed counts the terminator and a read that fits returns one less; if PATH grew between
        // the two calls, the value is taken as empty.
        value.resize(length < needed ? length : 0);
        for (auto& folder : split_search_path(value)) {
            folders.push_back(std::move(folder));
        }
    }
    return folders;
}

bool is_regular_file(const fs::path& path) {
    DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

} // namespace platform::windows
