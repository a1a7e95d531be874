#pragma once
// The tray icon with its menu, and the setup step that puts it in place.

#include <expected>
#include <string>
#include <string_view>

namespace app {

struct Shell;

// Builds the tray icon; on an "--autostart" start also hides the window and logs the start.
std::expected<void, std::string> setup_app(Shell& shell);

// "show", "run" or "quit"; any other id does nothing.
void on_tray_menu_event(Shell& shell, std::string_view item_id);

} // namespace app
