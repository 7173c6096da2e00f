#pragma once

#include <string>

struct wl_display;

namespace orvex::wayland {

// A connection to the compositor at `name` (a name in the runtime folder or a path;
// WAYLAND_DISPLAY when empty); nothing, with the reason in `why`, when no compositor answers.
wl_display* connectWaylandDisplay(const std::string& name, std::string& why);

}  // namespace orvex::wayland
