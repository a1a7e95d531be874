#include "support/temp_dir.h"

#include <chrono>
#include <random>
#include <string>

namespace testing_support {

TempDir::TempDir() {
    // Test processes start side by side, so a name is only taken once this process made it.
    static std::mt19937_64 random(std::random_device{}() ^
                                  std::chrono::steady_clock::now().time_since_epoch().count());
    const auto base = std::filesystem::temp_directory_path();
    do {
        path = base / ("corvel-test-" + std::to_string(random()));
    } while (!std::filesystem::create_directory(path));
}

TempDir::~TempDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
}

} // namespace testing_support
