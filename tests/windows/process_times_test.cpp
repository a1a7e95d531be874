/*
 * Checks creation_time against the system's own creation time for this process, packed from the
 * two FILETIME halves into one 64-bit count. Ids that no process can hold must give no_process.
 */
#include "platform/processes.h"

#include <gtest/gtest.h>

#include <windows.h>

namespace {

TEST(WindowsProcesses, CreationTimeIsTheProcessesOwn) {
    auto ops = platform::native_process_ops();
    FILETIME created{}, exited{}, kernel{}, user{};
    ASSERT_TRUE(GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user));
    std::uint64_t expected =
        (static_cast<std::uint64_t>(created.dwHighDateTime) << 32) | created.dwLowDateTime;
    EXPECT_EQ(ops.creation_time(GetCurrentProcessId()), expected);
}

TEST(WindowsProcesses, NoCreationTimeForAnIdNoProcessHas) {
    auto ops = platform::native_process_ops();
    // Process ids are multiples of four; no process ever has an odd one.
    EXPECT_EQ(ops.creation_time(4294967295u).error(), platform::NoCreationTime::no_process);
    EXPECT_EQ(ops.creation_time(3).error(), platform::NoCreationTime::no_process);
}

} // namespace
