#pragma once

namespace app {

// The program's entry: one instance per user, the window "main" with the page, the tray icon.
int app_main(int argc, char** argv);

} // namespace app
