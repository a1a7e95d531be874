#include "platform/system.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The process's anonymous memory in KiB, as the system counts it.
long anonymous_kib() {
    std::ifstream rollup("/proc/self/smaps_rollup");
    std::stringstream text;
    text << rollup.rdbuf();
    std::smatch match;
    const std::string content = text.str();
    if (!std::regex_search(content, match, std::regex(R"(\nAnonymous:\s+(\d+) kB)"))) {
        return -1;
    }
    return std::stol(match[1]);
}

// Many small blocks freed in the middle of the heap stay with the allocator until they are
// handed back: a later block keeps the heap from shrinking from its top.
TEST(PosixFreedMemory, FreedBlocksGoBackToTheSystem) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer keeps freed memory in a quarantine of its own";
#endif
    auto ops = platform::native_system_ops();
    ASSERT_TRUE(ops.release_freed_memory);

    constexpr std::size_t blocks = 256 * 1024;
    std::vector<std::unique_ptr<char[]>> garbage;
    garbage.reserve(blocks);
    for (std::size_t i = 0; i < blocks; ++i) {
        garbage.push_back(std::make_unique<char[]>(200));
        garbage.back()[0] = static_cast<char>(i); // touched, so the page is really there
    }
    auto keeper = std::make_unique<char[]>(200);
    garbage.clear();
    garbage.shrink_to_fit();

    const long before = anonymous_kib();
    ASSERT_GT(before, 0);
    ops.release_freed_memory();
    const long after = anonymous_kib();
    // About 56 MiB were freed; most of it must be gone from the process.
    EXPECT_LT(after, before - 32 * 1024) << before << " KiB before, " << after << " KiB after";
    keeper.reset();
}

} // namespace
