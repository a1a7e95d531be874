#include "platform/processes.h"

#include "platform/windows/child_start.h"
#include "platform/windows/code_page_text.h"
#include "platform/windows/error_text.h"

#include <windows.h>

#include <thread>

namespace platform {
namespace {

using windows::system_error_text;

struct OwnedHandle {
    HANDLE handle = nullptr;
    OwnedHandle() = default;
    explicit OwnedHandle(HANDLE value) : handle(value) {}
    OwnedHandle(const OwnedHandle&) = delete;
    OwnedHandle& operator=(const OwnedHandle&) = delete;
    ~OwnedHandle() { reset(); }
    void reset() {
        if (handle != nullptr && handle != INVALID_HANDLE_VALUE) {
            CloseHandle(handle);
        }
        handle = nullptr;
    }
};

// Reads until the child's end of the pipe is closed.
std::string drain(HANDLE pipe) {
    std::string bytes;
    char buffer[65536];
    DWORD count = 0;
    while (ReadFile(pipe, buffer, sizeof buffer, &count, nullptr) && count > 0) {
        bytes.append(buffer, count);
    }
    return bytes;
}

std::string last_error_text() {
    return system_error_text(static_cast<OsCode>(GetLastError()));
}

struct StartedChild {
    OwnedHandle process;
    OwnedHandle out_read;
    OwnedHandle err_read;
};

std::expected<void, std::string> start_captured(const windows::PreparedChild& child,
                                                StartedChild& started) {
    SECURITY_ATTRIBUTES inheritable{.nLength = sizeof(SECURITY_ATTRIBUTES),
                                    .lpSecurityDescriptor = nullptr,
                                    .bInheritHandle = TRUE};
    std::lock_guard guard(windows::inheritable_handles_lock());

    OwnedHandle input(CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                  &inheritable, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (input.handle == INVALID_HANDLE_VALUE) {
        return std::unexpected(last_error_text());
    }
    OwnedHandle out_write;
    OwnedHandle err_write;
    if (!CreatePipe(&started.out_read.handle, &out_write.handle, &inheritable, 0) ||
        !CreatePipe(&started.err_read.handle, &err_write.handle, &inheritable, 0) ||
        !SetHandleInformation(started.out_read.handle, HANDLE_FLAG_INHERIT, 0) ||
        !SetHandleInformation(started.err_read.handle, HANDLE_FLAG_INHERIT, 0)) {
        return std::unexpected(last_error_text());
    }

    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = input.handle;
    startup.hStdOutput = out_write.handle;
    startup.hStdError = err_write.handle;
    PROCESS_INFORMATION info{};
    std::wstring command_line = child.command_line; // CreateProcessW may write into it
    if (!CreateProcessW(child.program.c_str(), command_line.data(), nullptr, nullptr, TRUE,
                        CREATE_NO_WINDOW | CREATE_UNICODE_ENVIRONMENT, nullptr, nullptr, &startup,
                        &info)) {
        return std::unexpected(last_error_text());
    }
    CloseHandle(info.hThread);
    started.process.handle = info.hProcess;
    // The child's ends close with this scope, so the reads end when the child's copies close.
    return {};
}

std::expected<ProcessOutput, std::string> run_hidden(const std::string& tool,
                                                     const std::vector<std::string>& arguments) {
    auto child = windows::prepare_child(tool, arguments);
    if (!child) {
        return std::unexpected(child.error());
    }
    StartedChild started;
    if (auto result = start_captured(*child, started); !result) {
        return std::unexpected(result.error());
    }
    // Both pipes are read at once: a child that fills one while the other is being waited on
    // would otherwise stall for ever.
    ProcessOutput output;
    std::thread error_reader([&] { output.err = drain(started.err_read.handle); });
    output.out = drain(started.out_read.handle);
    error_reader.join();

    WaitForSingleObject(started.process.handle, INFINITE);
    DWORD exit_code = 0;
    if (!GetExitCodeProcess(started.process.handle, &exit_code)) {
        return std::unexpected(last_error_text());
    }
    output.exit_code = static_cast<int>(exit_code);
    return output;
}

std::optional<std::uint64_t> creation_time(std::uint32_t pid) {
    OwnedHandle process(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid));
    if (process.handle == nullptr) {
        return std::nullopt;
    }
    FILETIME created{}, exited{}, kernel{}, user{};
    if (!GetProcessTimes(process.handle, &created, &exited, &kernel, &user)) {
        return std::nullopt;
    }
    return (static_cast<std::uint64_t>(created.dwHighDateTime) << 32) | created.dwLowDateTime;
}

} // namespace

ProcessOps native_process_ops() {
    return ProcessOps{
        .run_hidden = run_hidden,
        .decode_output =
            [](std::string_view bytes) { return windows::utf8_from_code_page(bytes, GetOEMCP()); },
        .creation_time = creation_time,
    };
}

} // namespace platform
