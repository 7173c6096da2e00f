#pragma once

#include <optional>
#include <string>

namespace orvex {

// Brings GTK up on the calling thread the first time a window is needed, and says afterwards
// whether it came up: nothing when it did, else why not. GTK lives on one thread of the process,
// the GLib loop thread, so only that thread calls this.
std::optional<std::string> startGtk();

}  // namespace orvex
