/*
 * Turns the raw properties on X windows into C++ values, and sends requests the other way, to the
 * window manager. The property readers share one helper that runs under an error trap and leaves
 * the bytes in an owner that frees them on return. Each caller checks the item format before
 * casting, because the format decides the layout in memory. Absent or unusable data becomes an
 * empty list, false, 0 or nothing, so callers need no X error handling.
 */
#include "platform/linux/x11/X11WindowProperties.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XRes.h>

#include "platform/linux/x11/X11Connection.h"

namespace orvex::x11 {
namespace {

// One property's raw items, freed on the way out.
struct Property {
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned char* data = nullptr;
    ~Property() {
        if (data != nullptr) {
            XFree(data);
        }
    }
};

// The length limit counts 32-bit units, so 1 << 16 allows 256 KiB. When a type is asked for and
// the property has another, Xlib reports zero items, so the list readers find nothing.
bool read(Display* display, XWindowId window, const char* name, Atom type, Property& property) {
    ErrorTrap trap(display);
    unsigned long remaining = 0;
    const Atom atom = XInternAtom(display, name, False);
    const int status =
        XGetWindowProperty(display, window, atom, 0, 1 << 16, False, type, &property.type,
                           &property.format, &property.count, &remaining, &property.data);
    // Success alone does not prove the property exists: for a missing one Xlib also returns
    // Success, with type None.
    return status == Success && property.data != nullptr && property.type != None;
}

}  // namespace

XWindowId rootWindow(Display* display) {
    return DefaultRootWindow(display);
}

std::vector<XWindowId> windowListProperty(Display* display, XWindowId window, const char* name) {
    Property property;
    if (!read(display, window, name, XA_WINDOW, property) || property.format != 32) {
        return {};
    }
    // Xlib hands 32-bit items over as longs.
    const auto* items = reinterpret_cast<const unsigned long*>(property.data);
    std::vector<XWindowId> windows;
    for (unsigned long index = 0; index < property.count; ++index) {
        if (items[index] != None) {
            windows.push_back(items[index]);
        }
    }
    return windows;
}

std::vector<long> cardinalListProperty(Display* display, XWindowId window, const char* name) {
    Property property;
    if (!read(display, window, name, XA_CARDINAL, property) || property.format != 32) {
        return {};
    }
    const auto* items = reinterpret_cast<const long*>(property.data);
    return std::vector<long>(items, items + property.count);
}

bool atomListHas(Display* display, XWindowId window, const char* name, const char* value) {
    Property property;
    if (!read(display, window, name, XA_ATOM, property) || property.format != 32) {
        return false;
    }
    const Atom wanted = XInternAtom(display, value, False);
    const auto* items = reinterpret_cast<const Atom*>(property.data);
    for (unsigned long index = 0; index < property.count; ++index) {
        if (items[index] == wanted) {
            return true;
        }
    }
    return false;
}

std::optional<std::string> windowTitle(Display* display, XWindowId window) {
    {
        // The inner scope frees this value before the fallback reads into a fresh owner; reusing
        // one owner would overwrite its pointer and leak.
        Property property;
        const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
        if (read(display, window, "_NET_WM_NAME", utf8, property) && property.format == 8) {
            return std::string(reinterpret_cast<const char*>(property.data), property.count);
        }
    }
    Property property;
    if (read(display, window, "WM_NAME", AnyPropertyType, property) && property.format == 8) {
        return std::string(reinterpret_cast<const char*>(property.data), property.count);
    }
    return std::nullopt;
}

std::vector<std::string> windowClass(Display* display, XWindowId window) {
    Property property;
    if (!read(display, window, "WM_CLASS", XA_STRING, property) || property.format != 8) {
        return {};
    }
    // Two strings, each ending in a zero byte.
    std::vector<std::string> names;
    const char* text = reinterpret_cast<const char*>(property.data);
    size_t start = 0;
    // Runs one step past the last byte so a final name without its zero byte still counts; the
    // index test comes first, so nothing is read there. For 5 letters, a zero, 5 letters and a
    // zero, names are cut at 5 and 11, and step 12 adds nothing.
    for (size_t index = 0; index <= property.count; ++index) {
        if (index == property.count || text[index] == '\0') {
            if (index > start) {
                names.emplace_back(text + start, index - start);
            }
            start = index + 1;
        }
    }
    return names;
}

int32_t windowPid(Display* display, XWindowId window) {
    if (const auto pid = cardinalListProperty(display, window, "_NET_WM_PID"); !pid.empty()) {
        return static_cast<int32_t>(pid.front());
    }
    int eventBase = 0;
    int errorBase = 0;
    if (!XResQueryExtension(display, &eventBase, &errorBase)) {
        return 0;
    }
    ErrorTrap trap(display);
    XResClientIdSpec wanted{window, XRES_CLIENT_ID_PID_MASK};
    long count = 0;
    XResClientIdValue* values = nullptr;
    int32_t pid = 0;
    if (XResQueryClientIds(display, 1, &wanted, &count, &values) == Success) {
        for (long index = 0; index < count; ++index) {
            if (XResGetClientIdType(&values[index]) == XRES_CLIENT_ID_PID) {
                pid = XResGetClientPid(&values[index]);
            }
        }
        XResClientIdsDestroy(count, values);
    }
    // XResGetClientPid can give -1 when it has no pid to tell, which becomes 0 like the other
    // failures.
    return pid > 0 ? pid : 0;
}

std::optional<OuterFrame> outerFrame(Display* display, XWindowId window) {
    XWindowAttributes attributes;
    {
        ErrorTrap trap(display);
        if (!XGetWindowAttributes(display, window, &attributes) || !trap.sync().empty()) {
            return std::nullopt;
        }
    }
    int x = 0;
    int y = 0;
    Window child = None;
    // The attributes' own x and y are relative to the parent, which is a decoration frame once the
    // manager has reparented the window, so the corner is translated to the root.
    XTranslateCoordinates(display, window, attributes.root, 0, 0, &x, &y, &child);
    std::vector<long> extents = cardinalListProperty(display, window, "_NET_FRAME_EXTENTS");
    extents.resize(4, 0);  // left, right, top, bottom
    // With the client at (105, 130), size 800 by 600 and extents 5, 5, 30, 5, the frame is at
    // (100, 100), 810 by 635.
    return OuterFrame{x - extents[0], y - extents[2], attributes.width + extents[0] + extents[1],
                      attributes.height + extents[2] + extents[3],
                      attributes.map_state == IsViewable};
}

void sendToWindowManager(Display* display, XWindowId window, const char* message,
                         const std::array<long, 5>& data) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, message, False);
    event.xclient.format = 32;
    for (size_t index = 0; index < data.size(); ++index) {
        event.xclient.data.l[index] = data[index];
    }
    // The window manager selects substructure events on the root, so these masks are what delivers
    // the message to it.
    XSendEvent(display, DefaultRootWindow(display), False,
               SubstructureRedirectMask | SubstructureNotifyMask, &event);
    XFlush(display);
}

}  // namespace orvex::x11
