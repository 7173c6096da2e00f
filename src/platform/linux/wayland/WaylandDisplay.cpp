/*
 * Opens a Wayland connection, passing null for an empty name so that libwayland picks the display
 * itself, and words the reason for a failure.
 */
#include "platform/linux/wayland/WaylandDisplay.h"

#include <wayland-client.h>

namespace orvex::wayland {

wl_display* connectWaylandDisplay(const std::string& name, std::string& why) {
    wl_display* display = wl_display_connect(name.empty() ? nullptr : name.c_str());
    if (display == nullptr) {
        why = "no Wayland compositor answers at " +
              (name.empty() ? std::string("$WAYLAND_DISPLAY") : name);
    }
    return display;
}

}  // namespace orvex::wayland
