#include "platform/processes.h"

#include "platform/tool_watch.h"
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
    // The job that holds the tool and everything it starts; none when the tool is not watched,
    // or when the system would not put it in a job (then only the tool itself can be ended).
    OwnedHandle job;
};

// A job whose processes all end when its last handle closes: when the host ends the tool, and
// when the host itself goes.
HANDLE make_job() {
    HANDLE job = CreateJobObjectW(nullptr, nullptr);
    if (job == nullptr) {
        return nullptr;
    }
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    if (!SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits, sizeof limits)) {
        CloseHandle(job);
        return nullptr;
    }
    return job;
}

std::expected<void, std::string> start_captured(const windows::PreparedChild& child, bool in_job,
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
    // A watched tool starts held, so that it is in its job before it can start anything.
    DWORD flags = CREATE_NO_WINDOW | CREATE_UNICODE_ENVIRONMENT | (in_job ? CREATE_SUSPENDED : 0);
    if (!CreateProcessW(child.program.c_str(), command_line.data(), nullptr, nullptr, TRUE, flags,
                        nullptr, nullptr, &startup, &info)) {
        return std::unexpected(last_error_text());
    }
    OwnedHandle thread(info.hThread);
    started.process.handle = info.hProcess;
    if (in_job) {
        started.job.handle = make_job();
        if (started.job.handle != nullptr &&
            !AssignProcessToJobObject(started.job.handle, info.hProcess)) {
            started.job.reset();
        }
        ResumeThread(thread.handle);
    }
    // The child's ends close with this scope, so the reads end when the child's copies close.
    return {};
}

// Reads one pipe on a thread of its own until the child's end of it is closed, then signals.
struct PipeReader {
    OwnedHandle done{CreateEventW(nullptr, TRUE, FALSE, nullptr)};
    std::string bytes;
    std::thread thread;

    void start(HANDLE pipe) {
        thread = std::thread([this, pipe] {
            bytes = drain(pipe);
            SetEvent(done.handle);
        });
    }
    ~PipeReader() {
        if (thread.joinable()) {
            thread.join();
        }
    }
};

// Waits until the tool has ended and both pipes are closed, or until the watch says to stop.
CutShort wait_for(const StartedChild& started, PipeReader& out, PipeReader& err,
                  const ToolWatch& watch) {
    HANDLE all[] = {started.process.handle, out.done.handle, err.done.handle};
    while (true) {
        if (CutShort due = watch.due(); due != CutShort::no) {
            return due;
        }
        auto step = watch.step();
        DWORD waited = WaitForMultipleObjects(3, all, TRUE,
                                              step ? static_cast<DWORD>(step->count()) : INFINITE);
        if (waited != WAIT_TIMEOUT) {
            return CutShort::no;
        }
    }
}

// Ends the tool with everything it started. Without a job only the tool itself can be reached;
// a pipe that something it started still holds is then given up.
void end_tool(StartedChild& started, PipeReader& out, PipeReader& err) {
    if (started.job.handle != nullptr) {
        TerminateJobObject(started.job.handle, 1);
    } else {
        TerminateProcess(started.process.handle, 1);
    }
    WaitForSingleObject(started.process.handle, 5000);
    for (PipeReader* reader : {&out, &err}) {
        if (WaitForSingleObject(reader->done.handle, 2000) != WAIT_OBJECT_0) {
            CancelIoEx(reader == &out ? started.out_read.handle : started.err_read.handle, nullptr);
        }
    }
}

std::expected<ProcessOutput, std::string> run_hidden(const std::string& tool,
                                                     const std::vector<std::string>& arguments,
                                                     const ToolWait& wait) {
    auto child = windows::prepare_child(tool, arguments);
    if (!child) {
        return std::unexpected(child.error());
    }
    const ToolWatch watch(wait);
    StartedChild started;
    if (auto result = start_captured(*child, watch.limited(), started); !result) {
        return std::unexpected(result.error());
    }
    // Both pipes are read at once: a child that fills one while the other is being waited on
    // would otherwise stall for ever.
    ProcessOutput output;
    {
        PipeReader out;
        PipeReader err;
        out.start(started.out_read.handle);
        err.start(started.err_read.handle);
        output.cut_short = wait_for(started, out, err, watch);
        if (output.cut_short != CutShort::no) {
            end_tool(started, out, err);
        }
        out.thread.join();
        err.thread.join();
        output.out = std::move(out.bytes);
        output.err = std::move(err.bytes);
    }
    DWORD exit_code = 0;
    if (!GetExitCodeProcess(started.process.handle, &exit_code)) {
        if (output.cut_short != CutShort::no) {
            return output;
        }
        return std::unexpected(last_error_text());
    }
    output.exit_code = static_cast<int>(exit_code);
    return output;
}

std::expected<std::uint64_t, NoCreationTime> creation_time(std::uint32_t pid) {
    OwnedHandle process(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid));
    if (process.handle == nullptr) {
        // An id that no process has is an invalid parameter; any other failure (access denied)
        // means a process has it.
        return std::unexpected(GetLastError() == ERROR_INVALID_PARAMETER
                                   ? NoCreationTime::no_process
                                   : NoCreationTime::unreadable);
    }
    FILETIME created{}, exited{}, kernel{}, user{};
    if (!GetProcessTimes(process.handle, &created, &exited, &kernel, &user)) {
        return std::unexpected(NoCreationTime::unreadable);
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
