#pragma once
// The paths a file-system command of the page may reach: allow patterns and deny patterns over
// the application's own folders. A deny match always wins over an allow match.

#include <expected>
#include <filesystem>
#include <map>
#include <span>
#include <string>
#include <string_view>

namespace core {

struct FileScope {
    // Each pattern begins with a folder variable such as "$APPDATA"; "**" spans folders, "*" and
    // "?" stay within one name.
    std::span<const std::string_view> allow;
    std::span<const std::string_view> deny;
};

const FileScope& page_file_scope();

// Folder variable ("$APPDATA", …) to the folder it stands for on this system.
using ScopeFolders = std::map<std::string, std::filesystem::path, std::less<>>;

// "**" matches any run of characters, "/" included; "*" and "?" never match "/".
bool path_glob_matches(std::string_view pattern, std::string_view path);

// Succeeds when an allow pattern matches the path and no deny pattern does; otherwise the text
// "forbidden path: " followed by the path as given. Only absolute paths can be in scope, and
// "." and ".." are resolved first so they cannot step out of an allowed folder. A path is read by
// the rules of the folder a pattern names: below a Windows folder (a drive letter or a network
// share) a backslash and "/" both separate names and letter case is ignored, as Windows does.
std::expected<void, std::string> check_file_scope(const FileScope& scope,
                                                  const ScopeFolders& folders,
                                                  const std::filesystem::path& path);

} // namespace core
