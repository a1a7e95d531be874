#pragma once
// The page's event subscriptions. An event reaches the listeners subscribed at the moment it is
// sent; nothing is kept for a listener that subscribes later.

#include "core/json.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace core {

struct EventListener {
    std::uint32_t id = 0;
    std::string event;
    // The page's own number for the handler it keeps; the host passes it back with each event.
    std::int64_t handler = 0;
};

struct EventListeners {
    std::vector<EventListener> listeners;
    std::uint32_t next_id = 1;
};

std::uint32_t listen(EventListeners& registry, std::string event, std::int64_t handler);

// Removing a listener that is not there is no error: the page may unlisten twice.
void unlisten(EventListeners& registry, std::string_view event, std::uint32_t id);

std::vector<EventListener> listeners_for(const EventListeners& registry, std::string_view event);

// What the page's hook receives for one listener: {event, id, payload}.
Json event_message(const EventListener& listener, const Json& payload);

} // namespace core
