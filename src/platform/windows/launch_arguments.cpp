#include "platform/launch_arguments.h"

#include "platform/windows/wide_text.h"

#include <windows.h>

#include <shellapi.h>

namespace platform {

// Ignores argc and argv and splits the wide command line instead, so arguments outside the ANSI
// code page arrive intact as UTF-8. If splitting fails, the result is empty.
std::vector<std::string> launch_arguments(int, char**) {
    int count = 0;
    LPWSTR* split = CommandLineToArgvW(GetCommandLineW(), &count);
    std::vector<std::string> arguments;
    if (split == nullptr) {
        return arguments;
    }
    arguments.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        arguments.push_back(windows::utf8_from_wide(split[i]));
    }
    LocalFree(split);
    return arguments;
}

} // namespace platform
