#include "core/instance_handover.h"

#include "core/json.h"

namespace core {

std::string encode_handover(const InstanceHandover& handover) {
    Json message = Json::object({{"cwd", handover.working_dir}, {"args", handover.arguments}});
    // Invalid UTF-8 in an argument is replaced rather than refused: the running instance only
    // needs to know that a hand-over happened.
    return message.dump(-1, ' ', false, Json::error_handler_t::replace) + "\n";
}

std::optional<InstanceHandover> decode_handover(std::string_view line) {
    if (line.size() > max_handover_bytes || !line.ends_with('\n')) {
        return std::nullopt;
    }
    Json message = Json::parse(line, nullptr, false);
    if (!message.is_object() || !message.contains("cwd") || !message["cwd"].is_string() ||
        !message.contains("args") || !message["args"].is_array()) {
        return std::nullopt;
    }
    InstanceHandover handover{message["cwd"].get<std::string>(), {}};
    for (const auto& argument : message["args"]) {
        if (!argument.is_string()) {
            return std::nullopt;
        }
        handover.arguments.push_back(argument.get<std::string>());
    }
    return handover;
}

} // namespace core
