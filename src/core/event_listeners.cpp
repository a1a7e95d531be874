/*
 * Keeps the page's subscriptions in one list. Listen hands out ids from a counter. Unlisten drops
 * an entry only when both its id and its event match. Listeners_for returns a copy of the matches,
 * which later calls to listen or unlisten leave as they are.
 */
#include "core/event_listeners.h"

#include <algorithm>

namespace core {

std::uint32_t listen(EventListeners& registry, std::string event, std::int64_t handler) {
    // Ids start at 1, and unlisten does not make an id free for reuse.
    auto id = registry.next_id++;
    registry.listeners.push_back({id, std::move(event), handler});
    return id;
}

void unlisten(EventListeners& registry, std::string_view event, std::uint32_t id) {
    std::erase_if(registry.listeners, [&](const EventListener& listener) {
        return listener.id == id && listener.event == event;
    });
}

std::vector<EventListener> listeners_for(const EventListeners& registry, std::string_view event) {
    std::vector<EventListener> found;
    std::ranges::copy_if(registry.listeners, std::back_inserter(found),
                         [&](const EventListener& listener) { return listener.event == event; });
    return found;
}

Json event_message(const EventListener& listener, const Json& payload) {
    return Json::object({{"event", listener.event}, {"id", listener.id}, {"payload", payload}});
}

} // namespace core
