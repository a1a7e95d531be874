#pragma once
// Ending the application from the tray's "Quit" or a request of the system (a signal off Windows).

#include <chrono>

namespace app {

struct Shell;

// How long quitting waits for the page to hand over its state; a page that hangs or has gone
// must not keep the application from ending.
constexpr std::chrono::milliseconds page_state_wait{5000};

// The page writes its saves one at a time and holds the newest while one is under way, so the
// last edit may exist only in the page when the user quits. Asks the page for its whole saved
// state as it stands, queues that as the last save, after every write already asked for, and then
// ends the event loop (the lanes carry out the page's writes while the application winds down).
// A page that has not loaded its state yet hands over nothing: nothing may replace a state that
// it has not read. Nor does a page that has not yet told the user about the state it loaded. A
// state that the file holds already is written only when the file has gone meanwhile. Asked again
// while quitting, it does nothing more.
void quit_keeping_page_state(Shell& shell);

} // namespace app
