#pragma once
// The message a later start hands the running instance: its working folder and arguments.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace core {

struct InstanceHandover {
    std::string working_dir;
    std::vector<std::string> arguments;
};

// One line of JSON ending in "\n", so the receiver knows when it has the whole message.
std::string encode_handover(const InstanceHandover& handover);

// Nothing unless the text is exactly one such message.
std::optional<InstanceHandover> decode_handover(std::string_view line);

// A message larger than this is not a hand-over; the receiver stops reading.
inline constexpr std::size_t max_handover_bytes = 1 << 20;

} // namespace core
