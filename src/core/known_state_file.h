#pragma once
// What the application knows to be in the saved-state file: the bytes it last loaded, wrote or
// kept a copy of. Anything else found there came from outside (an edit by hand, a sync, a drive
// that came back after start) and must be kept before a save replaces it.

#include "platform/files.h"

#include <cstddef>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string_view>

namespace core {

// Where those bytes are: the state file, or the file at the end of its links, and the drive its
// folder was on then (nothing when that could not be told).
struct StatePlace {
    std::filesystem::path location;
    std::optional<platform::DriveId> drive;
};

struct KnownStateFile {
    // Size and hash rather than the bytes: a state can be many megabytes, and the mark only has
    // to tell the application's own text from one changed behind its back.
    struct Mark {
        std::size_t size = 0;
        std::size_t hash = 0;
        bool operator==(const Mark&) const = default;
    };
    std::mutex lock;
    std::optional<Mark> mark;
    StatePlace place;
};

// The file at `place` now holds these bytes, and the application has them (read, written or
// copied aside).
void remember_state_bytes(KnownStateFile& known, std::string_view bytes, StatePlace place);
// The application no longer knows what the file holds.
void forget_state_bytes(KnownStateFile& known);
bool holds_known_state_bytes(KnownStateFile& known, std::string_view bytes);
// Where the file was when the application last read, wrote or kept it; nothing when it knows no
// such file.
std::optional<StatePlace> known_state_place(KnownStateFile& known);

} // namespace core
