/*
 * Holds the fixed table of commands the page may call and the checks made against it.
 * check_page_grant looks up a command key by exact match, then accepts the caller if any of that
 * key's entries matches. An entry matches when its local-only condition is met and the window
 * label or the webview label fits one of its glob patterns, tested with glob_matches. An unknown
 * key and a key with no matching entry are refused with the same text. The table is a constant
 * array, and page_grant_table returns a view of it.
 */
#include "core/page_grants.h"

#include <algorithm>

namespace core {
namespace {

// The only window pattern. It has no wildcard, so glob_matches accepts exactly the label "main"
// and nothing longer or shorter.
constexpr std::string_view main_window[] = {"main"};
// A single local entry for window "main" with no webview patterns, so a caller's webview label
// alone can never satisfy it.
constexpr GrantEntry one[] = {{ExecutionContext::local, main_window, {}}};
// Some keys are granted twice over by the permission sets they come from; either entry is
// enough, so the two forms behave alike.
constexpr GrantEntry two[] = {{ExecutionContext::local, main_window, {}},
                              {ExecutionContext::local, main_window, {}}};

// Keys are compared exactly, including the "plugin:" prefix, and any key missing here is refused.
// std::ranges::find takes the first equal key, so if a key appeared twice, the later row would
// never be consulted.
constexpr PageGrant grants[] = {
    // app
    {"plugin:app|bundle_type", two},
    {"plugin:app|identifier", two},
    {"plugin:app|name", two},
    {"plugin:app|register_listener", two},
    {"plugin:app|remove_listener", two},
    {"plugin:app|supports_multiple_windows", two},
    {"plugin:app|version", two},
    {"plugin:app|framework_version", two},
    // event
    {"plugin:event|emit", two},
    {"plugin:event|emit_to", two},
    {"plugin:event|listen", two},
    {"plugin:event|unlisten", two},
    // window
    {"plugin:window|activity_name", two},
    {"plugin:window|available_monitors", two},
    {"plugin:window|close", one},
    {"plugin:window|current_monitor", two},
    {"plugin:window|cursor_position", two},
    {"plugin:window|get_all_windows", two},
    {"plugin:window|hide", one},
    {"plugin:window|inner_position", two},
    {"plugin:window|inner_size", two},
    {"plugin:window|internal_toggle_maximize", two},
    {"plugin:window|is_always_on_top", two},
    {"plugin:window|is_closable", two},
    {"plugin:window|is_decorated", two},
    {"plugin:window|is_enabled", two},
    {"plugin:window|is_focused", two},
    {"plugin:window|is_fullscreen", two},
    {"plugin:window|is_maximizable", two},
    {"plugin:window|is_maximized", two},
    {"plugin:window|is_minimizable", two},
    {"plugin:window|is_minimized", two},
    {"plugin:window|is_resizable", two},
    {"plugin:window|is_visible", two},
    {"plugin:window|monitor_from_point", two},
    {"plugin:window|outer_position", two},
    {"plugin:window|outer_size", two},
    {"plugin:window|primary_monitor", two},
    {"plugin:window|scale_factor", two},
    {"plugin:window|scene_identifier", two},
    {"plugin:window|set_focus", one},
    {"plugin:window|show", one},
    {"plugin:window|theme", two},
    {"plugin:window|title", two},
    // webview
    {"plugin:webview|get_all_webviews", one},
    {"plugin:webview|internal_toggle_devtools", one},
    {"plugin:webview|webview_position", one},
    {"plugin:webview|webview_size", one},
    // image
    {"plugin:image|from_bytes", one},
    {"plugin:image|from_path", one},
    {"plugin:image|new", one},
    {"plugin:image|rgba", one},
    {"plugin:image|size", one},
    // menu
    {"plugin:menu|append", one},
    {"plugin:menu|create_default", one},
    {"plugin:menu|get", one},
    {"plugin:menu|insert", one},
    {"plugin:menu|is_checked", one},
    {"plugin:menu|is_enabled", one},
    {"plugin:menu|items", one},
    {"plugin:menu|new", one},
    {"plugin:menu|popup", one},
    {"plugin:menu|prepend", one},
    {"plugin:menu|remove", one},
    {"plugin:menu|remove_at", one},
    {"plugin:menu|set_accelerator", one},
    {"plugin:menu|set_as_app_menu", one},
    {"plugin:menu|set_as_help_menu_for_nsapp", one},
    {"plugin:menu|set_as_window_menu", one},
    {"plugin:menu|set_as_windows_menu_for_nsapp", one},
    {"plugin:menu|set_checked", one},
    {"plugin:menu|set_enabled", one},
    {"plugin:menu|set_icon", one},
    {"plugin:menu|set_text", one},
    {"plugin:menu|text", one},
    // path
    {"plugin:path|basename", one},
    {"plugin:path|dirname", one},
    {"plugin:path|extname", one},
    {"plugin:path|is_absolute", one},
    {"plugin:path|join", one},
    {"plugin:path|normalize", one},
    {"plugin:path|resolve", one},
    {"plugin:path|resolve_directory", one},
    // resources
    {"plugin:resources|close", one},
    // tray
    {"plugin:tray|get_by_id", two},
    {"plugin:tray|new", two},
    {"plugin:tray|remove_by_id", two},
    {"plugin:tray|set_icon", two},
    {"plugin:tray|set_icon_as_template", two},
    {"plugin:tray|set_icon_with_as_template", two},
    {"plugin:tray|set_menu", two},
    {"plugin:tray|set_show_menu_on_left_click", two},
    {"plugin:tray|set_temp_dir_path", two},
    {"plugin:tray|set_title", two},
    {"plugin:tray|set_tooltip", two},
    {"plugin:tray|set_visible", two},
    // dialog
    {"plugin:dialog|message", one},
    {"plugin:dialog|open", two},
    {"plugin:dialog|save", two},
    // notification
    {"plugin:notification|batch", one},
    {"plugin:notification|cancel", one},
    {"plugin:notification|check_permissions", one},
    {"plugin:notification|create_channel", one},
    {"plugin:notification|delete_channel", one},
    {"plugin:notification|get_active", one},
    {"plugin:notification|get_pending", one},
    {"plugin:notification|is_permission_granted", one},
    {"plugin:notification|list_channels", one},
    {"plugin:notification|notify", one},
    {"plugin:notification|permission_state", one},
    {"plugin:notification|register_action_types", one},
    {"plugin:notification|register_listener", one},
    {"plugin:notification|remove_active", one},
    {"plugin:notification|remove_listener", one},
    {"plugin:notification|request_permission", one},
    {"plugin:notification|show", one},
    // fs
    {"plugin:fs|exists", one},
    {"plugin:fs|mkdir", one},
    {"plugin:fs|read_dir", one},
    {"plugin:fs|read_file", one},
    {"plugin:fs|read_text_file", one},
    {"plugin:fs|read_text_file_lines", one},
    {"plugin:fs|read_text_file_lines_next", two},
    // shell
    {"plugin:shell|open", one},
};

// A local entry rejects any caller not serving local content before labels are looked at; a remote
// entry skips that test. For example, caller {"main", "x", local} against `one` passes on the
// window label, and the same caller without local content fails.
bool entry_matches(const GrantEntry& entry, const PageCaller& caller) {
    if (entry.context == ExecutionContext::local && !caller.local_content) {
        return false;
    }
    // Builds, for one label, a predicate that tries each pattern against that label. The pattern
    // is the first argument to glob_matches and the label the second.
    auto matches = [](std::string_view label) {
        return [label](std::string_view pattern) { return glob_matches(pattern, label); };
    };
    // Every entry in this table has empty webview_patterns, so the second any_of is always false
    // here and the window label alone decides.
    return std::ranges::any_of(entry.window_patterns, matches(caller.window_label)) ||
           std::ranges::any_of(entry.webview_patterns, matches(caller.webview_label));
}

} // namespace

// The span views a namespace-scope array, so it stays valid for the whole run of the program.
std::span<const PageGrant> page_grant_table() {
    return grants;
}

// Example: pattern "a*c" against "abbc". The "a" matches, and the "*" is noted at p=1 with
// star_text=1. The "c" then fails against "b" twice, and each failure lets the star take one more
// character. The "c" finally meets "c", the text ends with p=3, and the match succeeds.
bool glob_matches(std::string_view pattern, std::string_view text) {
    // Iterative matching with one back-track point for the last "*": linear in practice and no
    // recursion depth to worry about.
    std::size_t p = 0;
    std::size_t t = 0;
    // star is the index of the most recent "*", or npos while none has been seen. star_text is the
    // text position where that star's match currently ends.
    std::size_t star = std::string_view::npos;
    std::size_t star_text = 0;
    while (t < text.size()) {
        if (p < pattern.size() && (pattern[p] == '?' || pattern[p] == text[t])) {
            ++p;
            ++t;
        } else if (p < pattern.size() && pattern[p] == '*') {
            star = p++;
            star_text = t;
        } else if (star != std::string_view::npos) {
            p = star + 1;
            t = ++star_text;
        } else {
            // A mismatch with no star to fall back on fails. For example, "main" against "mains"
            // reaches the end of the pattern with "s" left over.
            return false;
        }
    }
    // Once the text is used up, only trailing stars may remain, and they match nothing. So "ma*"
    // matches "ma", and an empty pattern matches only empty text.
    while (p < pattern.size() && pattern[p] == '*') {
        ++p;
    }
    return p == pattern.size();
}

bool is_framework_command(std::string_view name) {
    // The prefix test is case-sensitive, so "Plugin:" does not count.
    return name.starts_with(framework_command_prefix);
}

std::expected<void, std::string> check_page_grant(std::span<const PageGrant> table,
                                                  std::string_view key, const PageCaller& caller) {
    auto grant = std::ranges::find(table, key, &PageGrant::key);
    // An unknown key and a known key whose entries all fail give the same refusal text, so the
    // caller cannot tell the two apart.
    if (grant == table.end() || std::ranges::none_of(grant->entries, [&](const GrantEntry& e) {
            return entry_matches(e, caller);
        })) {
        return std::unexpected(not_allowed_by_acl(key));
    }
    return {};
}

std::string not_allowed_by_acl(std::string_view key) {
    return "Command " + std::string(key) + " not allowed by ACL";
}

// Worded apart from the ACL refusal, so that a permitted command with no handler is
// distinguishable from a denied one.
std::string granted_but_not_available(std::string_view key) {
    return "Command " + std::string(key) + " is granted but not available in this build";
}

} // namespace core
