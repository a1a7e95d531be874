// A small console program the Windows tests start as a child, to see from the inside what a
// child receives: its arguments, its standard handles, its console and its own location.

#include "platform/launch_arguments.h"
#include "platform/windows/wide_text.h"
#include "platform/windows/window_icon.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

using platform::windows::utf8_from_wide;

void write_to(HANDLE handle, std::string_view bytes) {
    while (!bytes.empty()) {
        DWORD written = 0;
        if (!WriteFile(handle, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr)) {
            std::exit(90);
        }
        bytes.remove_prefix(written);
    }
}

void out(std::string_view bytes) {
    write_to(GetStdHandle(STD_OUTPUT_HANDLE), bytes);
}

void echo(std::string_view text) {
    out(std::to_string(text.size()) + ":" + std::string(text) + "\n");
}

// Each argument as "<byte count>:<UTF-8 bytes>\n", so blanks, quotes and line breaks inside an
// argument stay visible.
int echo_arguments(int argc, wchar_t** argv) {
    for (int i = 2; i < argc; ++i) {
        echo(utf8_from_wide(argv[i]));
    }
    return 0;
}

// The same for the host's own reading of its launch arguments, after the program path and mode.
int echo_launch_arguments() {
    auto arguments = platform::launch_arguments(0, nullptr);
    for (std::size_t i = 2; i < arguments.size(); ++i) {
        echo(arguments[i]);
    }
    return 0;
}

// The argument written as a console tool writes into a pipe: in its console's code page.
int console_text(const wchar_t* text) {
    UINT code_page = GetConsoleOutputCP();
    int size = WideCharToMultiByte(code_page, 0, text, -1, nullptr, 0, nullptr, nullptr);
    std::string bytes(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(code_page, 0, text, -1, bytes.data(), size, nullptr, nullptr);
    bytes.pop_back(); // the terminating NUL
    out(bytes);
    return 0;
}

// Writes `count` bytes to each output in alternating blocks; a parent that reads only one pipe
// at a time stalls this child as soon as the other pipe's buffer is full.
int flood(std::size_t count, int exit_code) {
    HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
    HANDLE error = GetStdHandle(STD_ERROR_HANDLE);
    std::string block;
    for (std::size_t written = 0; written < count; written += block.size()) {
        std::size_t size = std::min<std::size_t>(4096, count - written);
        block.assign(size, static_cast<char>('a' + (written / 4096) % 26));
        write_to(output, block);
        block.assign(size, static_cast<char>('A' + (written / 4096) % 26));
        write_to(error, block);
    }
    return exit_code;
}

int read_input() {
    std::string bytes;
    char buffer[4096];
    DWORD count = 0;
    while (ReadFile(GetStdHandle(STD_INPUT_HANDLE), buffer, sizeof buffer, &count, nullptr) &&
           count > 0) {
        bytes.append(buffer, count);
    }
    out("stdin:" + std::to_string(bytes.size()) + "\n");
    return 0;
}

int own_path() {
    wchar_t path[MAX_PATH * 4];
    DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH * 4);
    out(utf8_from_wide(std::wstring_view(path, length)));
    return 0;
}

// Whether the child has a console of its own, shared with nobody else, and without a window.
int console_window() {
    DWORD processes[16];
    DWORD count = GetConsoleProcessList(processes, 16);
    std::string text = GetConsoleWindow() == nullptr ? "no window" : "window";
    text += ", console processes " + std::to_string(count);
    out(text);
    return 0;
}

// "none", or "{width}x{height}" and the RGBA bytes in hexadecimal.
int window_icon() {
    auto icon = platform::windows::load_default_window_icon();
    if (!icon) {
        out("none");
        return 0;
    }
    std::string text = std::to_string(icon->width) + "x" + std::to_string(icon->height) + " ";
    const char* digits = "0123456789abcdef";
    for (std::uint8_t byte : icon->rgba) {
        text += digits[byte >> 4];
        text += digits[byte & 15];
    }
    out(text);
    return 0;
}

// Starts a copy of itself that waits for ever, with this program's outputs, and writes its id;
// then creates the marker file, when one is named, to show that the id is written. Then waits for
// ever too, or ends and leaves the copy holding the outputs.
int start_child(bool wait, const wchar_t* marker) {
    wchar_t self[MAX_PATH * 4];
    GetModuleFileNameW(nullptr, self, MAX_PATH * 4);
    std::wstring command_line = L"\"" + std::wstring(self) + L"\" wait";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info{};
    if (!CreateProcessW(self, command_line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                        &startup, &info)) {
        return 91;
    }
    CloseHandle(info.hThread);
    CloseHandle(info.hProcess);
    out(std::to_string(info.dwProcessId));
    if (marker != nullptr) {
        HANDLE file = CreateFileW(marker, GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE) {
            return 92;
        }
        CloseHandle(file);
    }
    if (wait) {
        Sleep(INFINITE);
    }
    return 0;
}

} // namespace

int wmain(int argc, wchar_t** argv) {
    std::wstring_view mode = argc > 1 ? argv[1] : L"";
    if (mode == L"echo-args") {
        return echo_arguments(argc, argv);
    }
    if (mode == L"echo-launch-args") {
        return echo_launch_arguments();
    }
    if (mode == L"console-text" && argc == 3) {
        return console_text(argv[2]);
    }
    if (mode == L"flood" && argc == 4) {
        return flood(std::wcstoul(argv[2], nullptr, 10), _wtoi(argv[3]));
    }
    if (mode == L"stdin") {
        return read_input();
    }
    if (mode == L"own-path") {
        return own_path();
    }
    if (mode == L"console") {
        return console_window();
    }
    if (mode == L"window-icon") {
        return window_icon();
    }
    if (mode == L"wait") {
        Sleep(INFINITE);
    }
    if (mode == L"start-child-and-wait" || mode == L"start-child-and-exit") {
        return start_child(mode == L"start-child-and-wait", argc > 2 ? argv[2] : nullptr);
    }
    if (mode == L"exit" && argc == 3) {
        return _wtoi(argv[2]);
    }
    write_to(GetStdHandle(STD_ERROR_HANDLE), "unknown mode\n");
    return 64;
}
