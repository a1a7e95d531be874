/*
 * Keeps a size-and-hash mark of the state file's known bytes, with their place, under the
 * structure's own mutex, so each call reads or replaces both together.
 */
#include "core/known_state_file.h"

#include <functional>

namespace core {
namespace {

KnownStateFile::Mark mark_of(std::string_view bytes) {
    return {.size = bytes.size(), .hash = std::hash<std::string_view>{}(bytes)};
}

} // namespace

void remember_state_bytes(KnownStateFile& known, std::string_view bytes, StatePlace place) {
    std::lock_guard guard(known.lock);
    known.mark = mark_of(bytes);
    known.place = std::move(place);
}

void forget_state_bytes(KnownStateFile& known) {
    std::lock_guard guard(known.lock);
    known.mark.reset();
    known.place = {};
}

bool holds_known_state_bytes(KnownStateFile& known, std::string_view bytes) {
    std::lock_guard guard(known.lock);
    // An empty mark equals no computed mark, so after forget_state_bytes no bytes count as known.
    return known.mark == mark_of(bytes);
}

std::optional<StatePlace> known_state_place(KnownStateFile& known) {
    std::lock_guard guard(known.lock);
    if (!known.mark) {
        return std::nullopt;
    }
    return known.place;
}

} // namespace core
