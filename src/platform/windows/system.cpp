/*
 * Supplies the Windows system services: error texts, local time, sleeping and the roaming data
 * folder, leaving the end-request and memory-release hooks empty.
 */
#include "platform/system.h"

#include "platform/windows/error_text.h"

#include <windows.h>

#include <knownfolders.h>
#include <shlobj.h>

#include <thread>

namespace platform {
namespace {

std::tm local_time_now() {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    // localtime_s takes the result first, then the time.
    localtime_s(&local, &now);
    return local;
}

std::expected<std::filesystem::path, std::string> roaming_data_dir() {
    PWSTR folder = nullptr;
    HRESULT result = SHGetKnownFolderPath(FOLDERID_RoamingAppData, 0, nullptr, &folder);
    // The shell may allocate the string even when it fails, so it is freed on both paths; freeing
    // a null pointer does nothing.
    if (FAILED(result) || folder == nullptr) {
        CoTaskMemFree(folder);
        return std::unexpected(std::string("unknown path"));
    }
    std::filesystem::path path(folder);
    CoTaskMemFree(folder);
    return path;
}

} // namespace

SystemOps native_system_ops() {
    return SystemOps{
        .error_text = [](OsCode code) { return windows::system_error_text(code); },
        .local_time_now = local_time_now,
        .sleep = [](std::chrono::milliseconds duration) { std::this_thread::sleep_for(duration); },
        .roaming_data_dir = roaming_data_dir,
        // No signal asks a windowed program to end on Windows.
        .watch_end_requests = nullptr,
        // The process heap gives large freed blocks back by itself.
        .release_freed_memory = nullptr,
    };
}

} // namespace platform
