#include "platform/linux/gtk/GtkStartup.h"

#include <X11/Xlib.h>
#include <gtk/gtk.h>

#include <cstdlib>

namespace orvex {

std::optional<std::string> startGtk() {
    static bool prepared = false;
    static bool started = false;
    if (started) {
        return std::nullopt;
    }
    if (!prepared) {
        prepared = true;
        // Other services of the process speak Xlib on their own threads and connections.
        XInitThreads();
        gdk_set_allowed_backends("x11");
    }
    // A display that was not there (the daemon started before the session's X server) may be
    // there by the next use, so every use that finds GTK down tries once more; GTK opens the
    // display anew on each try until one succeeds.
    started = gtk_init_check(nullptr, nullptr);
    if (started) {
        return std::nullopt;
    }
    const char* display = std::getenv("DISPLAY");
    return std::string("GTK cannot open the display ") +
           (display != nullptr && *display != '\0' ? display : "(DISPLAY is not set)");
}

}  // namespace orvex
