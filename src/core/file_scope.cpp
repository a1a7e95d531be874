#include "core/file_scope.h"

#include "core/paths.h"
#include "text/utf8.h"

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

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

// Which system's rules a path follows. The folders tell: a folder with a drive letter or a
// network share is a Windows folder, and a path is matched against it by the Windows rules.
enum class PathKind { posix, windows };

bool is_separator(char c) {
    return c == '/' || c == '\\';
}

bool is_ascii_letter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

PathKind kind_of_folder(std::string_view folder) {
    bool drive = folder.size() >= 3 && is_ascii_letter(folder[0]) && folder[1] == ':' &&
                 is_separator(folder[2]);
    bool share = folder.starts_with("\\\\");
    return drive || share ? PathKind::windows : PathKind::posix;
}

// The upper-case letter by which Windows compares a letter in file names, for the Latin, Greek
// and Cyrillic letters that user and folder names are mostly written in; Windows keeps the dotless
// i, the long s and the final sigma apart from I, S and the sigma. Other letters are compared as
// written, so a name spelt with them in another case is refused rather than matched.
char32_t windows_upper(char32_t c) {
    auto in = [c](char32_t first, char32_t last) { return c >= first && c <= last; };
    bool odd = (c & 1) != 0;
    if (in(U'a', U'z') || (in(0xE0, 0xFE) && c != 0xF7) || in(0x3B1, 0x3C1) || in(0x3C3, 0x3CB) ||
        in(0x430, 0x44F)) {
        return c - 0x20;
    }
    if (((in(0x100, 0x12F) || in(0x132, 0x137) || in(0x14A, 0x177)) && odd) ||
        ((in(0x139, 0x148) || in(0x179, 0x17E)) && !odd)) {
        return c - 1;
    }
    if (in(0x450, 0x45F)) {
        return c - 0x50;
    }
    if (in(0x3AD, 0x3AF)) {
        return c - 0x25;
    }
    if (in(0x3CD, 0x3CE)) {
        return c - 0x3F;
    }
    switch (c) {
    case 0xFF:
        return 0x178;
    case 0x3AC:
        return 0x386;
    case 0x3CC:
        return 0x38C;
    default:
        return c;
    }
}

std::string windows_upper(std::string_view utf8) {
    std::string upper;
    for (std::size_t position = 0; position < utf8.size();) {
        text::append_utf8(upper, windows_upper(text::next_code_point(utf8, position)));
    }
    return upper;
}

// A name that Windows reads as something other than what it spells: it drops a name's trailing
// dots and blanks, so "EBWebView." is the web view's folder; a colon opens a stream of a file or
// folder; the others are wildcards to the system's folder listing or never in a name.
bool is_misleading_windows_name(std::string_view name) {
    bool odd_character = std::ranges::any_of(name, [](char c) {
        return static_cast<unsigned char>(c) < 0x20 ||
               std::string_view("<>:\"|?*").find(c) != std::string_view::npos;
    });
    return odd_character || name.ends_with('.') || name.ends_with(' ');
}

// The path as the patterns are matched against it: the root, then each name after a "/", with
// "." and ".." resolved so they cannot step out of a folder; by the Windows rules, in upper case.
// Nothing when the path is not absolute by the kind's rules or, by the Windows rules, holds a
// misleading name.
std::optional<std::string> normal_form(std::string_view path, PathKind kind) {
    const bool windows = kind == PathKind::windows;
    std::string root;
    std::string_view rest;
    // The names that belong to the root: a network share's server and share name.
    std::size_t root_names = 0;
    if (!windows) {
        if (!path.starts_with('/')) {
            return std::nullopt;
        }
        rest = path;
    } else if (!text::is_valid_utf8(path)) {
        return std::nullopt;
    } else if (path.size() >= 3 && is_ascii_letter(path[0]) && path[1] == ':' &&
               is_separator(path[2])) {
        root = windows_upper(path.substr(0, 2));
        rest = path.substr(3);
    } else if (path.size() >= 3 && is_separator(path[0]) && is_separator(path[1]) &&
               !is_separator(path[2])) {
        // "\\server\share" is the root, which ".." never leaves. The device paths "\\?\" and
        // "\\.\" are refused with the names "?" and ".": the system takes them without resolving.
        root = "//";
        rest = path.substr(2);
        root_names = 2;
    } else {
        return std::nullopt;
    }

    std::vector<std::string> names;
    for (std::size_t start = 0; start <= rest.size();) {
        std::size_t end = start;
        while (end < rest.size() && !(windows ? is_separator(rest[end]) : rest[end] == '/')) {
            ++end;
        }
        std::string_view name = rest.substr(start, end - start);
        start = end + 1;
        if (names.size() < root_names) {
            if (name.empty() || name == "." || name == ".." || is_misleading_windows_name(name)) {
                return std::nullopt;
            }
        } else if (name.empty() || name == ".") {
            continue;
        } else if (name == "..") {
            if (names.size() > root_names) {
                names.pop_back();
            }
            continue;
        } else if (windows && is_misleading_windows_name(name)) {
            return std::nullopt;
        }
        names.push_back(windows ? windows_upper(name) : std::string(name));
    }
    if (names.size() < root_names) {
        return std::nullopt;
    }

    std::string normal = root;
    for (const auto& name : names) {
        normal += (normal.ends_with('/') ? "" : "/") + name;
    }
    if (names.empty()) {
        normal += "/";
    }
    return normal;
}

// The pattern with its leading variable replaced by the folder, in the folder's normal form,
// and the folder's kind; nothing when the variable is unknown here (such a pattern matches no
// path).
std::optional<std::pair<std::string, PathKind>> resolve(std::string_view pattern,
                                                        const ScopeFolders& folders) {
    auto end = pattern.find('/');
    auto folder = folders.find(pattern.substr(0, end));
    if (folder == folders.end() || folder->second.empty()) {
        return std::nullopt;
    }
    auto folder_text = utf8_from_path(folder->second);
    auto kind = kind_of_folder(folder_text);
    auto resolved = normal_form(folder_text, kind);
    if (!resolved) {
        return std::nullopt;
    }
    if (end != std::string_view::npos) {
        auto below = pattern.substr(resolved->ends_with('/') ? end + 1 : end);
        *resolved += kind == PathKind::windows ? windows_upper(below) : std::string(below);
    }
    return std::pair{std::move(*resolved), kind};
}

bool any_matches(std::span<const std::string_view> patterns, const ScopeFolders& folders,
                 std::string_view path) {
    return std::ranges::any_of(patterns, [&](std::string_view pattern) {
        auto resolved = resolve(pattern, folders);
        if (!resolved) {
            return false;
        }
        auto normal = normal_form(path, resolved->second);
        return normal && path_glob_matches(resolved->first, *normal);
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
    auto text = utf8_from_path(path);
    if (any_matches(scope.deny, folders, text) || !any_matches(scope.allow, folders, text)) {
        return std::unexpected("forbidden path: " + text);
    }
    return {};
}

} // namespace core
