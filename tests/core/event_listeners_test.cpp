/*
 * Tests the event listener registry: listen files a handler number under an event name and returns
 * a new id, listeners_for returns one name's listeners in the order they were added, unlisten
 * needs both the name and the id, and event_message builds the JSON that carries an event to its
 * listener.
 */
#include "core/event_listeners.h"

#include <gtest/gtest.h>

namespace {

TEST(EventListeners, AnEventReachesOnlyTheListenersOfItsName) {
    core::EventListeners registry;
    auto tray = core::listen(registry, "tray-run-requested", 7);
    auto close = core::listen(registry, "host://close-requested", 8);
    auto tray_again = core::listen(registry, "tray-run-requested", 9);
    EXPECT_NE(tray, close);
    EXPECT_NE(tray, tray_again);

    // Only the two tray listeners come back, in the order they were added.
    auto found = core::listeners_for(registry, "tray-run-requested");
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0].handler, 7);
    EXPECT_EQ(found[1].handler, 9);
    EXPECT_TRUE(core::listeners_for(registry, "host://drag-drop").empty());
}

TEST(EventListeners, UnlistenNeedsTheMatchingNameAndMayBeRepeated) {
    core::EventListeners registry;
    auto id = core::listen(registry, "host://close-requested", 1);
    // A matching id under the wrong name removes nothing.
    core::unlisten(registry, "tray-run-requested", id);
    EXPECT_EQ(core::listeners_for(registry, "host://close-requested").size(), 1u);
    core::unlisten(registry, "host://close-requested", id);
    // Repeating a removal does nothing.
    core::unlisten(registry, "host://close-requested", id);
    EXPECT_TRUE(core::listeners_for(registry, "host://close-requested").empty());
    // Ids are never reused, so a stale unlisten cannot remove a newer listener.
    EXPECT_NE(core::listen(registry, "host://close-requested", 1), id);
}

TEST(EventListeners, MessageCarriesEventIdAndPayload) {
    core::EventListener listener{3, "host://drag-drop", 11};
    auto message = core::event_message(listener, core::Json::object({{"paths", {"/a b"}}}));
    EXPECT_EQ(message.dump(),
              R"({"event":"host://drag-drop","id":3,"payload":{"paths":["/a b"]}})");
    // A null payload stays an explicit null field.
    EXPECT_EQ(core::event_message(listener, nullptr).dump(),
              R"({"event":"host://drag-drop","id":3,"payload":null})");
}

} // namespace
