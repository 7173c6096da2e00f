#include "platform/linux/gtk/GtkStartup.h"

#include <X11/Xlib.h>
#include <gtk/gtk.h>

#include <cstdlib>

namespace orvex {

std::optional<std::string> startGtk() {
    static bool tried = false;
    static std::optional<std::string> problem;
    if (tried) {
        return problem;
    }
    tried = true;
    // Other services of the process speak Xlib on their own threads and connections.
    XInitThreads();
    gdk_set_allowed_backends("x11");
    if (!gtk_init_check(nullptr, nullptr)) {
        const char* display = std::getenv("DISPLAY");
        problem = std::string("GTK cannot open the display ") +
                  (display != nullptr && *display != '\0' ? display : "(DISPLAY is not set)");
    }
    return problem;
}

}  // namespace orvex
