#pragma once
// Copies of the saved state kept in the data folder, as "profiles.{kind}-{stamp}.json", before
// anything replaces a version that only the file holds.

#include "core/context.h"

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

namespace core {

// The kinds of copy: a state that could not be loaded, and one that loading had to change or
// that changed outside the application.
inline constexpr std::string_view unreadable_copy = "unreadable";
inline constexpr std::string_view original_copy = "original";

// Keeps the bytes of `original` (the state file, or the file it links to) beside the state file
// under a name no earlier copy holds, or names the copy that already holds exactly these bytes, so
// a state that keeps coming back (a save that keeps failing, a start that meets the same file
// again) fills no folder. A new copy is no more open than the original. Gives the copy's path, or
// the cause of the failure.
std::expected<std::filesystem::path, std::string>
keep_state_bytes(const Context& context, const std::filesystem::path& state_path,
                 std::string_view kind, std::string_view bytes,
                 const std::filesystem::path& original);

// "profiles.{kind}-{yyyymmdd}-{hhmmss}.json", with "-{n}" before ".json" when that name was taken.
bool is_state_copy_name(std::string_view name);

} // namespace core
