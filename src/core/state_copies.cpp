/*
 * Keeps a copy of state bytes beside the state file, named "profiles.{kind}-{stamp}[-n].json". An
 * existing copy holding the same bytes is reused instead of writing a new one. keep_state_bytes
 * first looks for such a copy with copy_holding, and only then picks the first free name from
 * free_copy_name and writes to it atomically. is_state_copy_name restricts that search to files
 * with a copy's name.
 */
#include "core/state_copies.h"

#include "core/paths.h"

#include <algorithm>
#include <array>
#include <ctime>
#include <optional>

namespace core {
namespace {

namespace fs = std::filesystem;

// These are the only kinds is_state_copy_name recognises. A copy kept under any other kind would
// never be found again by copy_holding.
constexpr std::array copy_kinds = {unreadable_copy, original_copy};

bool is_number(std::string_view part) {
    return !part.empty() && std::ranges::all_of(part, [](char c) { return c >= '0' && c <= '9'; });
}

// A folder that cannot be listed gives nothing. Size is compared before reading, so only files of
// equal length are read. The first match in listing order wins.
std::optional<fs::path> copy_holding(const Context& context, const fs::path& folder,
                                     std::string_view bytes) {
    const auto& files = context.ops.files;
    auto names = files.list_folder(folder);
    if (!names) {
        return std::nullopt;
    }
    for (const auto& name : *names) {
        if (!is_state_copy_name(utf8_from_path(name))) {
            continue;
        }
        fs::path copy = folder / name;
        auto info = files.attributes(copy);
        if (!info || !info->is_regular_file || info->size != bytes.size()) {
            continue;
        }
        if (auto held = files.read_file(copy); held && *held == bytes) {
            return copy;
        }
    }
    return std::nullopt;
}

// Tries the bare name and then "-1" to "-99" on the current local time. Only a not-found error
// marks a name as free; any other failure counts as taken.
std::expected<fs::path, std::string>
free_copy_name(const Context& context, const fs::path& state_path, std::string_view kind) {
    std::tm now = context.ops.system.local_time_now();
    char stamp[32];
    std::size_t length = std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &now);
    std::string base = "profiles." + std::string(kind) + "-" + std::string(stamp, length);
    for (int attempt = 0; attempt < 100; ++attempt) {
        fs::path copy = state_path;
        copy.replace_filename(base + (attempt == 0 ? "" : "-" + std::to_string(attempt)) + ".json");
        auto existing = context.ops.files.attributes(copy);
        if (!existing && context.ops.files.is_not_found(existing.error())) {
            return copy;
        }
    }
    return std::unexpected(std::string("every name for the copy is taken"));
}

} // namespace

// Example: "profiles.{kind}-11111111-222222-3.json" is accepted. A trailing "-" with no digits
// after it is rejected, because is_number("") is false.
bool is_state_copy_name(std::string_view name) {
    constexpr std::string_view prefix = "profiles.";
    constexpr std::string_view suffix = ".json";
    if (!name.starts_with(prefix) || !name.ends_with(suffix)) {
        return false;
    }
    name = name.substr(prefix.size(), name.size() - prefix.size() - suffix.size());
    auto kind = std::ranges::find_if(copy_kinds, [name](std::string_view kind) {
        return name.starts_with(kind) && name.substr(kind.size()).starts_with('-');
    });
    if (kind == copy_kinds.end()) {
        return false;
    }
    // "{yyyymmdd}-{hhmmss}", then "-{n}" when that name was taken.
    std::string_view stamp = name.substr(kind->size() + 1);
    // The size test comes before indexing [8] and slicing at 9, so a short stamp cannot read out
    // of range. Only digits are checked, not whether they form a real time.
    if (stamp.size() < 15 || !is_number(stamp.substr(0, 8)) || stamp[8] != '-' ||
        !is_number(stamp.substr(9, 6))) {
        return false;
    }
    std::string_view taken = stamp.substr(15);
    return taken.empty() || (taken.starts_with('-') && is_number(taken.substr(1)));
}

std::expected<fs::path, std::string> keep_state_bytes(const Context& context,
                                                      const fs::path& state_path,
                                                      std::string_view kind, std::string_view bytes,
                                                      const fs::path& original) {
    // Reusing a copy with the same bytes avoids piling up duplicates when the same content is kept
    // again.
    if (auto earlier = copy_holding(context, state_path.parent_path(), bytes)) {
        return *earlier;
    }
    auto copy = free_copy_name(context, state_path, kind);
    if (!copy) {
        return copy;
    }
    if (auto written = context.ops.files.write_copy_atomically(*copy, bytes, original); !written) {
        return std::unexpected(context.ops.system.error_text(written.error()));
    }
    return copy;
}

} // namespace core
