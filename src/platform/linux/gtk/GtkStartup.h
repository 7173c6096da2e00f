#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace orvex {

// Brings GTK up on the calling thread the first time a window is needed, and says whether it is
// up: nothing when it is, else why not. A start that failed is tried again on the next call (once
// per window wanted, never in a loop), so windows appear once the display does. GTK lives on one
// thread of the process, the GLib loop thread, so only that thread calls these.
//
// The X server may go away under GTK (a crash, a logout, a restart) without taking the process
// with it: GTK's windows are taken down, the log says so, and the next call that finds a server
// on the display brings GTK back on it.
std::optional<std::string> startGtk();

// Calls `onLost` when the X server under GTK's windows has gone away, once GTK is back in its
// loop and before it lets its connection go: each watcher destroys the windows it made there (they
// are gone from the screen already) and forgets them. Returns the watch, for unwatchGtkDisplay.
uint64_t watchGtkDisplayLoss(std::function<void()> onLost);
void unwatchGtkDisplayLoss(uint64_t watch);

}  // namespace orvex
