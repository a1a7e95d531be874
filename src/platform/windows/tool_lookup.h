#pragma once
// Where a system tool named without a folder is found.

#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace platform::windows {

// The tool's file name with ".exe" added when it has no extension, looked for in each folder in
// turn. A name that holds a folder is taken as it is. Gives nothing when no folder holds a file
// of that name.
std::optional<std::filesystem::path>
find_tool(std::wstring_view name, std::span<const std::filesystem::path> folders,
          const std::function<bool(const std::filesystem::path&)>& is_file);

// The folders of a PATH value, in order; blanks entries and quotation marks around an entry
// are dropped.
std::vector<std::filesystem::path> split_search_path(std::wstring_view path_value);

// The host's own folder, the system folder, the Windows folder, then the folders of PATH. The
// current folder is never searched, so a file dropped there cannot stand in for a system tool.
std::vector<std::filesystem::path> tool_search_folders();

bool is_regular_file(const std::filesystem::path& path);

} // namespace platform::windows
