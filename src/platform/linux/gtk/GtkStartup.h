#pragma once

#include <optional>
#include <string>

namespace orvex {

// Brings GTK up on the calling thread the first time a window is needed, and says whether it is
// up: nothing when it is, else why not. A start that failed is tried again on the next call (once
// per window wanted, never in a loop), so windows appear once the display does. GTK lives on one
// thread of the process, the GLib loop thread, so only that thread calls this.
std::optional<std::string> startGtk();

}  // namespace orvex
