#include "core/file_scope.h"

#include "core/paths.h"

#include <algorithm>
#include <optional>

namespace core {
namespace {

constexpr std::string_view allowed[] = {
    "$APPCONFIG",       "$APPDATA",      "$APPLOCALDATA", "$APPCACHE",   "$APPLOG",
    "$APPCONFIG",       "$APPCONFIG/**", "$APPDATA",      "$APPDATA/**", "$APPLOCALDATA",
    "$APPLOCALDATA/**", "$APPCACHE",     "$APPCACHE/**",  "$APPLOG",     "$APPLOG/**",
};
// The web view keeps its own profile below the local data folder; the page has no business there.
constexpr std::string_view denied[] = {"$APPLOCALDATA/EBWebView/**"};

const FileScope scope{allowed, denied};

// The pattern with its leading variable replaced by the folder, or nothing when the variable is
// unknown here (such a pattern matches no path).
std::optional<std::string> resolve(std::string_view pattern, const ScopeFolders& folders) {
    if (!pattern.starts_with('$')) {
        return std::string(pattern);
    }
    auto end = pattern.find('/');
    auto variable = pattern.substr(0, end);
    auto folder = folders.find(variable);
    if (folder == folders.end() || folder->second.empty()) {
        return std::nullopt;
    }
    auto resolved = utf8_from_path(folder->second.lexically_normal());
    while (resolved.size() > 1 && resolved.ends_with('/')) {
        resolved.pop_back();
    }
    if (end != std::string_view::npos) {
        resolved += pattern.substr(end);
    }
    return resolved;
}

bool any_matches(std::span<const std::string_view> patterns, const ScopeFolders& folders,
                 std::string_view path) {
    return std::ranges::any_of(patterns, [&](std::string_view pattern) {
        auto resolved = resolve(pattern, folders);
        return resolved && path_glob_matches(*resolved, path);
    });
}

} // namespace

const FileScope& page_file_scope() {
    return scope;
}

bool path_glob_matches(std::string_view pattern, std::string_view path) {
    if (pattern.empty()) {
        return path.empty();
    }
    if (pattern.starts_with("**")) {
        for (std::size_t skip = 0; skip <= path.size(); ++skip) {
            if (path_glob_matches(pattern.substr(2), path.substr(skip))) {
                return true;
            }
        }
        return false;
    }
    if (pattern.front() == '*') {
        for (std::size_t skip = 0; skip <= path.size(); ++skip) {
            if (path_glob_matches(pattern.substr(1), path.substr(skip))) {
                return true;
            }
            if (skip < path.size() && path[skip] == '/') {
                return false;
            }
        }
        return false;
    }
    if (path.empty()) {
        return false;
    }
    if (pattern.front() == '?' ? path.front() != '/' : pattern.front() == path.front()) {
        return path_glob_matches(pattern.substr(1), path.substr(1));
    }
    return false;
}

std::expected<void, std::string> check_file_scope(const FileScope& scope,
                                                  const ScopeFolders& folders,
                                                  const std::filesystem::path& path) {
    auto refuse = [&] { return std::unexpected("forbidden path: " + utf8_from_path(path)); };
    if (!path.is_absolute()) {
        return refuse();
    }
    auto normal = utf8_from_path(path.lexically_normal());
    while (normal.size() > 1 && normal.ends_with('/')) {
        normal.pop_back();
    }
    if (any_matches(scope.deny, folders, normal) || !any_matches(scope.allow, folders, normal)) {
        return refuse();
    }
    return {};
}

} // namespace core
