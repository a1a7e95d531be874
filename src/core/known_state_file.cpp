#include "core/known_state_file.h"

#include <functional>

namespace core {
namespace {

KnownStateFile::Mark mark_of(std::string_view bytes) {
    return {.size = bytes.size(), .hash = std::hash<std::string_view>{}(bytes)};
}

} // namespace

void remember_state_bytes(KnownStateFile& known, std::string_view bytes) {
    std::lock_guard guard(known.lock);
    known.mark = mark_of(bytes);
}

void forget_state_bytes(KnownStateFile& known) {
    std::lock_guard guard(known.lock);
    known.mark.reset();
}

bool holds_known_state_bytes(KnownStateFile& known, std::string_view bytes) {
    std::lock_guard guard(known.lock);
    return known.mark == mark_of(bytes);
}

} // namespace core
