#include "core/known_state_file.h"

#include <functional>

namespace core {
namespace {

KnownStateFile::Mark mark_of(std::string_view bytes) {
    return {.size = bytes.size(), .hash = std::hash<std::string_view>{}(bytes)};
}

} // namespace

void remember_state_bytes(KnownStateFile& known, std::string_view bytes,
                          const std::filesystem::path& location) {
    std::lock_guard guard(known.lock);
    known.mark = mark_of(bytes);
    known.location = location;
}

void forget_state_bytes(KnownStateFile& known) {
    std::lock_guard guard(known.lock);
    known.mark.reset();
    known.location.clear();
}

bool holds_known_state_bytes(KnownStateFile& known, std::string_view bytes) {
    std::lock_guard guard(known.lock);
    return known.mark == mark_of(bytes);
}

std::optional<std::filesystem::path> known_state_location(KnownStateFile& known) {
    std::lock_guard guard(known.lock);
    if (!known.mark) {
        return std::nullopt;
    }
    return known.location;
}

} // namespace core
