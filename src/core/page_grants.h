#pragma once
// Which framework commands the page may call. The table is fixed when the program is built: one
// window, local content only, no remote addresses and no denied commands.

#include <expected>
#include <span>
#include <string>
#include <string_view>

namespace core {

// Whether a grant applies to pages served from the embedded files only, or to remote ones too.
enum class ExecutionContext { local, remote };

struct GrantEntry {
    ExecutionContext context = ExecutionContext::local;
    std::span<const std::string_view> window_patterns;
    std::span<const std::string_view> webview_patterns;
};

struct PageGrant {
    std::string_view key; // "plugin:{plugin}|{command}"
    std::span<const GrantEntry> entries;
};

std::span<const PageGrant> page_grant_table();

struct PageCaller {
    std::string_view window_label;
    std::string_view webview_label;
    bool local_content = false;
};

// The glob form of label patterns: "*" any run of characters, "?" any one; everything else
// matches itself.
bool glob_matches(std::string_view pattern, std::string_view text);

inline constexpr std::string_view framework_command_prefix = "plugin:";

bool is_framework_command(std::string_view name);

// Succeeds when at least one of the key's entries matches the caller; otherwise the rejection
// text "Command {} not allowed by ACL".
std::expected<void, std::string> check_page_grant(std::span<const PageGrant> table,
                                                  std::string_view key, const PageCaller& caller);

std::string not_allowed_by_acl(std::string_view key);
std::string granted_but_not_available(std::string_view key);

} // namespace core
