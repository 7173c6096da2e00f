#include "platform/linux/gtk/GtkStartup.h"

#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>
#include <dlfcn.h>
#include <gdk/gdkx.h>
#include <gtk/gtk.h>

#include <cstdlib>
#include <map>
#include <utility>

#include "base/SystemLog.h"
#include "platform/linux/x11/X11Connection.h"

namespace orvex {
namespace {

// GTK's side of the process, touched only on the loop thread.
struct GtkState {
    bool prepared = false;
    // The display GTK's windows go to while its server answers.
    GdkDisplay* display = nullptr;
    // Its server went away; its windows are about to be taken down.
    bool lost = false;
    // Whether a server went away before, so that its return is worth a line in the log.
    bool wasLost = false;
    std::map<uint64_t, std::function<void()>> watchers;
    uint64_t lastWatch = 0;
};

GtkState& state() {
    static GtkState shared;
    return shared;
}

std::string displayName() {
    const char* display = std::getenv("DISPLAY");
    return display != nullptr && *display != '\0' ? display : "(DISPLAY is not set)";
}

gboolean takeDownLostDisplay(gpointer) {
    GtkState& gtk = state();
    // A watcher may stop watching from its callback.
    const auto watchers = gtk.watchers;
    for (const auto& [watch, onLost] : watchers) {
        onLost();
    }
    GdkDisplay* display = std::exchange(gtk.display, nullptr);
    x11::forgetForeignDisplay(gdk_x11_display_get_xdisplay(display));
    // Its windows are gone; closing drops GTK's default display, and the next start opens one.
    gdk_display_close(display);
    gtk.lost = false;
    gtk.wasLost = true;
    SystemLog::write("Desktop", "Palettes and alerts are off: the X server at " + displayName() +
                                    " went away; they come back when a server answers there");
    return G_SOURCE_REMOVE;
}

// Xlib calls this, instead of ending the process, inside the call that found GDK's connection
// lost: GTK is in the middle of something, so its windows are taken down once it is back in its
// loop (the connection answers nothing meanwhile).
void displayLost(Display*, void*) {
    GtkState& gtk = state();
    if (gtk.lost) {
        return;
    }
    gtk.lost = true;
    g_idle_add_full(G_PRIORITY_HIGH, takeDownLostDisplay, nullptr, nullptr);
}

}  // namespace

}  // namespace orvex

// GDK asks the X server for the pointer and modifier state in the middle of handling an event (a
// window taking the focus checks whether the mnemonic modifier is held), and then frees the
// button mask the answer carries without looking at whether there was an answer. When the server
// goes away during that call, Xlib returns without writing the answer, and GDK frees whatever was
// on its stack. GDK reaches this function before libXi's, so the answer is cleared first: a lost
// server then reads as no buttons and no modifiers held.
extern "C" Bool XIQueryPointer(Display* display, int device, Window window, Window* root,
                               Window* child, double* rootX, double* rootY, double* windowX,
                               double* windowY, XIButtonState* buttons,
                               XIModifierState* modifiers, XIGroupState* group) {
    using Query = Bool (*)(Display*, int, Window, Window*, Window*, double*, double*, double*,
                           double*, XIButtonState*, XIModifierState*, XIGroupState*);
    static const auto libraryQuery = reinterpret_cast<Query>(dlsym(RTLD_NEXT, "XIQueryPointer"));
    *root = None;
    *child = None;
    *rootX = *rootY = *windowX = *windowY = 0;
    *buttons = {};
    *modifiers = {};
    *group = {};
    return libraryQuery(display, device, window, root, child, rootX, rootY, windowX, windowY,
                        buttons, modifiers, group);
}

namespace orvex {

std::optional<std::string> startGtk() {
    GtkState& gtk = state();
    if (gtk.lost) {
        return "the X server at " + displayName() + " went away";
    }
    if (gtk.display != nullptr) {
        return std::nullopt;
    }
    if (!gtk.prepared) {
        gtk.prepared = true;
        // Other services of the process speak Xlib on their own threads and connections.
        XInitThreads();
        gdk_set_allowed_backends("x11");
    }
    // A display that was not there (the daemon started before the session's X server, or the
    // server went away) may be there by the next use, so every use that finds GTK down tries
    // once more; GTK opens the display anew on each try until one succeeds.
    if (!gtk_init_check(nullptr, nullptr) || gdk_display_get_default() == nullptr) {
        return "GTK cannot open the display " + displayName();
    }
    gtk.display = gdk_display_get_default();
    x11::adoptForeignDisplay(gdk_x11_display_get_xdisplay(gtk.display), displayLost, nullptr);
    if (std::exchange(gtk.wasLost, false)) {
        SystemLog::write("Desktop",
                         "Palettes and alerts are back on the X server at " + displayName());
    }
    return std::nullopt;
}

uint64_t watchGtkDisplayLoss(std::function<void()> onLost) {
    GtkState& gtk = state();
    gtk.watchers[++gtk.lastWatch] = std::move(onLost);
    return gtk.lastWatch;
}

void unwatchGtkDisplayLoss(uint64_t watch) {
    state().watchers.erase(watch);
}

}  // namespace orvex
