// Stands in for explorer.exe beside the download page's test program, where the tool lookup
// finds it before the system's own, so no test ever opens a real browser. It writes the
// arguments it got, one a line, to the file that CORVEL_FAKE_EXPLORER_LOG names.

#include "platform/windows/wide_text.h"

#include <windows.h>

#include <string>

int wmain(int argc, wchar_t** argv) {
    wchar_t log[MAX_PATH * 4];
    DWORD length = GetEnvironmentVariableW(L"CORVEL_FAKE_EXPLORER_LOG", log, MAX_PATH * 4);
    if (length == 0 || length >= MAX_PATH * 4) {
        return 2;
    }
    std::string lines;
    for (int i = 1; i < argc; ++i) {
        lines += platform::windows::utf8_from_wide(argv[i]) + "\n";
    }
    // Written under another name first, so the test never reads half a file.
    std::wstring partial = std::wstring(log) + L".partial";
    HANDLE file = CreateFileW(partial.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return 3;
    }
    DWORD written = 0;
    WriteFile(file, lines.data(), static_cast<DWORD>(lines.size()), &written, nullptr);
    CloseHandle(file);
    return MoveFileExW(partial.c_str(), log, MOVEFILE_REPLACE_EXISTING) ? 0 : 4;
}
