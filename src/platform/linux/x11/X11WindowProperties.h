#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct _XDisplay;

namespace orvex::x11 {

// An X window id (Xlib's Window), kept out of Xlib's headers.
using XWindowId = unsigned long;

// Reads of the properties that the window manager (EWMH) and the clients (ICCCM) keep on windows.
// Each reads on the caller's connection, on the thread that owns it; a window that is gone reads as
// having no property (the error is trapped, not fatal).

XWindowId rootWindow(_XDisplay* display);
// A WINDOW-typed list (_NET_CLIENT_LIST, _NET_CLIENT_LIST_STACKING, _NET_ACTIVE_WINDOW).
std::vector<XWindowId> windowListProperty(_XDisplay* display, XWindowId window, const char* name);
// A CARDINAL list (_NET_FRAME_EXTENTS, _NET_WORKAREA, _NET_CURRENT_DESKTOP, _NET_WM_PID).
std::vector<long> cardinalListProperty(_XDisplay* display, XWindowId window, const char* name);
// Whether an ATOM list (_NET_WM_STATE, _NET_WM_WINDOW_TYPE) holds the atom named `value`.
bool atomListHas(_XDisplay* display, XWindowId window, const char* name, const char* value);
// _NET_WM_NAME, else WM_NAME.
std::optional<std::string> windowTitle(_XDisplay* display, XWindowId window);
// WM_CLASS: the instance name, then the class name.
std::vector<std::string> windowClass(_XDisplay* display, XWindowId window);
// The process that owns the window: _NET_WM_PID, else the pid the X server knows for the client
// (XRes), else 0.
int32_t windowPid(_XDisplay* display, XWindowId window);

// Where a top-level window lies in root pixels, its window manager's decorations included
// (_NET_FRAME_EXTENTS), and whether it is mapped and viewable. Nothing when the window is gone.
struct OuterFrame {
    long x = 0;
    long y = 0;
    long width = 0;
    long height = 0;
    bool viewable = false;
};
std::optional<OuterFrame> outerFrame(_XDisplay* display, XWindowId window);

// Sends a client message about `window` to the root window, as pagers and taskbars ask the window
// manager for things (_NET_ACTIVE_WINDOW, _NET_CLOSE_WINDOW, _NET_MOVERESIZE_WINDOW), and flushes.
void sendToWindowManager(_XDisplay* display, XWindowId window, const char* message,
                         const std::array<long, 5>& data);

}  // namespace orvex::x11
