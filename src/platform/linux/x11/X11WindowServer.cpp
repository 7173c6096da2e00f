/*
 * Answers window and screen queries from the window manager's root properties and turns window
 * actions into requests to it. Public calls other than connect take the lock, get the connection
 * from session(), and then read or act. Actions first check that the manager lists the window, so
 * an unknown id throws before anything is sent. Nothing is cached between calls but the
 * connection, so each query reads the server's present state.
 */
#include "platform/linux/x11/X11WindowServer.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xrandr.h>

#include <algorithm>
#include <cmath>

#include "platform/linux/x11/X11WindowProperties.h"

namespace orvex::x11 {
namespace {

// What _NET_MOVERESIZE_WINDOW's first item says: the frame's top-left corner is the reference
// point (NorthWestGravity), x, y, width and height are all given, and a pager asks.
constexpr long kMoveResizeFlags = NorthWestGravity | (0xF << 8) | (2L << 12);
constexpr long kSourcePager = 2;
// Layers as the window manager stacks them: panels and docks above windows kept on top, which
// stay above ordinary windows.
constexpr int kLayerAbove = 3;
constexpr int kLayerDock = 20;

WindowServerError notFound(WindowId id) {
    return WindowServerError(WindowServerError::Kind::windowNotFound,
                             "no window has the id " + std::to_string(id));
}

// A window the manager lists in either of its lists. The manager updates the two one after the
// other, so a window just mapped can already be in the stacking list that windows() reads and
// not yet in the other; asking only one would call a window just listed unknown.
bool isManaged(Display* display, WindowId id) {
    for (const char* list : {"_NET_CLIENT_LIST", "_NET_CLIENT_LIST_STACKING"}) {
        const auto listed = windowListProperty(display, DefaultRootWindow(display), list);
        if (std::find(listed.begin(), listed.end(), id) != listed.end()) {
            return true;
        }
    }
    return false;
}

// Asked afresh on each call, so a window manager replaced while running is judged by its own list.
bool managerSupports(Display* display, const char* message) {
    return atomListHas(display, DefaultRootWindow(display), "_NET_SUPPORTED", message);
}

}  // namespace

std::shared_ptr<X11WindowServer> X11WindowServer::connect(const char* displayName,
                                                          OwnerName ownerName) {
    DisplayPtr display{openDisplay(displayName)};
    if (!display) {
        return nullptr;
    }
    // An empty name stands for the default display; session() turns it back into nullptr when it
    // reopens.
    return std::shared_ptr<X11WindowServer>(new X11WindowServer(
        displayName != nullptr ? displayName : "", std::move(ownerName), std::move(display)));
}

X11WindowServer::X11WindowServer(std::string displayName, OwnerName ownerName, DisplayPtr display)
    : displayName_(std::move(displayName)),
      ownerName_(std::move(ownerName)),
      display_(std::move(display)) {}

// Call with mutex_ held: it may replace display_, so a pointer from an earlier call must not be
// kept.
Display* X11WindowServer::session() const {
    if (!display_ || isBroken(display_.get())) {
        display_.reset(openDisplay(displayName_.empty() ? nullptr : displayName_.c_str()));
    }
    if (!display_) {
        throw WindowServerError(WindowServerError::Kind::unavailable,
                                "the X server at " + displayName_ + " does not answer");
    }
    return display_.get();
}

// The values come from separate requests, so the window can vanish midway; the frame is read first
// and decides whether there is anything to report.
std::optional<WindowInfo> X11WindowServer::describe(Display* display, XWindowId window) const {
    const std::optional<OuterFrame> frame = outerFrame(display, window);
    if (!frame) {
        return std::nullopt;
    }
    WindowInfo info;
    info.id = static_cast<WindowId>(window);
    info.frame = makeRect(frame->x, frame->y, frame->width, frame->height);
    info.title = windowTitle(display, window);
    info.ownerPid = windowPid(display, window);
    // The callback runs while the caller holds mutex_, so it must not call back into this object.
    std::optional<std::string> owner = ownerName_ ? ownerName_(info.ownerPid) : std::nullopt;
    if (!owner) {
        const std::vector<std::string> classes = windowClass(display, window);
        // The class name comes after the instance name, so back() picks it, or the only name when
        // there is just one.
        owner = classes.empty() ? std::string() : classes.back();
    }
    info.ownerName = *owner;
    info.isMinimized = atomListHas(display, window, "_NET_WM_STATE", "_NET_WM_STATE_HIDDEN");
    info.isOnScreen = frame->viewable && !info.isMinimized;
    info.isModalDialog =
        atomListHas(display, window, "_NET_WM_STATE", "_NET_WM_STATE_MODAL") ||
        atomListHas(display, window, "_NET_WM_WINDOW_TYPE", "_NET_WM_WINDOW_TYPE_DIALOG");
    // Dock is tested first, so a dock that is also kept above gets 20, not 3; other windows keep
    // the default layer.
    if (atomListHas(display, window, "_NET_WM_WINDOW_TYPE", "_NET_WM_WINDOW_TYPE_DOCK")) {
        info.layer = kLayerDock;
    } else if (atomListHas(display, window, "_NET_WM_STATE", "_NET_WM_STATE_ABOVE")) {
        info.layer = kLayerAbove;
    }
    return info;
}

std::vector<WindowInfo> X11WindowServer::windows(bool onScreenOnly) const {
    std::lock_guard lock(mutex_);
    Display* display = session();
    const XWindowId root = DefaultRootWindow(display);
    std::vector<XWindowId> stacking =
        windowListProperty(display, root, "_NET_CLIENT_LIST_STACKING");
    if (stacking.empty()) {
        stacking = windowListProperty(display, root, "_NET_CLIENT_LIST");
    }
    // The manager lists from the bottom up; callers read front to back.
    std::vector<WindowInfo> windows;
    // A stacking list A, B, C is read as C, B, A; if A is a dock, the sort moves it ahead to A, C,
    // B. A window that vanished since the listing is skipped.
    for (auto it = stacking.rbegin(); it != stacking.rend(); ++it) {
        if (auto info = describe(display, *it); info && (!onScreenOnly || info->isOnScreen)) {
            windows.push_back(std::move(*info));
        }
    }
    // Higher layers stay in front whatever the order inside each layer.
    std::stable_sort(windows.begin(), windows.end(),
                     [](const WindowInfo& a, const WindowInfo& b) { return a.layer > b.layer; });
    return windows;
}

std::optional<WindowInfo> X11WindowServer::window(WindowId id) const {
    std::lock_guard lock(mutex_);
    Display* display = session();
    if (!isManaged(display, id)) {
        return std::nullopt;
    }
    // Can still be nothing, when the window goes away after the check.
    return describe(display, id);
}

void X11WindowServer::requireListed(Display* display, WindowId id) const {
    if (!isManaged(display, id)) {
        throw notFound(id);
    }
}

void X11WindowServer::setFrame(WindowId id, const Rect& frame) {
    std::lock_guard lock(mutex_);
    Display* display = session();
    requireListed(display, id);
    std::vector<long> extents = cardinalListProperty(display, id, "_NET_FRAME_EXTENTS");
    // A window without extents counts as undecorated, and all four entries must exist before they
    // are read.
    extents.resize(4, 0);
    const long x = std::lround(frame.minX());
    const long y = std::lround(frame.minY());
    // The frame asked for includes the decorations; the window itself gets what they leave.
    const long width = std::max(1L, std::lround(frame.size.width) - extents[0] - extents[1]);
    // A height of 600 with extents of 30 above and 5 below leaves 565. The floor of 1 matters
    // because X rejects a zero size.
    const long height = std::max(1L, std::lround(frame.size.height) - extents[2] - extents[3]);
    if (managerSupports(display, "_NET_MOVERESIZE_WINDOW")) {
        sendToWindowManager(display, id, "_NET_MOVERESIZE_WINDOW",
                            {kMoveResizeFlags, x, y, width, height});
        return;
    }
    // Without that message an ordinary configure request is made, which a window manager
    // redirecting the root's children can still intercept.
    XMoveResizeWindow(display, id, static_cast<int>(x), static_cast<int>(y),
                      static_cast<unsigned>(width), static_cast<unsigned>(height));
    XFlush(display);
}

void X11WindowServer::raise(WindowId id) {
    std::lock_guard lock(mutex_);
    Display* display = session();
    requireListed(display, id);
    if (managerSupports(display, "_NET_RESTACK_WINDOW")) {
        // No sibling is named, so Above means the top of the whole stack.
        sendToWindowManager(display, id, "_NET_RESTACK_WINDOW", {kSourcePager, None, Above, 0, 0});
        return;
    }
    XRaiseWindow(display, id);
    XFlush(display);
}

void X11WindowServer::minimize(WindowId id) {
    std::lock_guard lock(mutex_);
    Display* display = session();
    requireListed(display, id);
    // Xlib sends this as a WM_CHANGE_STATE message to the root, so the window manager does the
    // iconifying.
    XIconifyWindow(display, id, DefaultScreen(display));
    XFlush(display);
}

void X11WindowServer::focus(WindowId id) {
    std::lock_guard lock(mutex_);
    Display* display = session();
    requireListed(display, id);
    sendToWindowManager(display, id, "_NET_ACTIVE_WINDOW", {kSourcePager, CurrentTime, 0, 0, 0});
}

void X11WindowServer::close(WindowId id) {
    std::lock_guard lock(mutex_);
    Display* display = session();
    requireListed(display, id);
    // This message puts the timestamp before the source, the reverse of _NET_ACTIVE_WINDOW.
    sendToWindowManager(display, id, "_NET_CLOSE_WINDOW", {CurrentTime, kSourcePager, 0, 0, 0});
}

std::vector<ScreenInfo> X11WindowServer::screens() const {
    std::lock_guard lock(mutex_);
    Display* display = session();
    const XWindowId root = DefaultRootWindow(display);
    std::vector<ScreenInfo> screens;
    int count = 0;
    int eventBase = 0;
    int errorBase = 0;
    XRRMonitorInfo* monitors = nullptr;
    if (XRRQueryExtension(display, &eventBase, &errorBase)) {
        // True asks for active monitors only. Without RandR the call is skipped and count stays 0,
        // so the loop does nothing.
        monitors = XRRGetMonitors(display, root, True, &count);
    }
    for (int index = 0; index < count; ++index) {
        ScreenInfo screen;
        screen.frame = makeRect(monitors[index].x, monitors[index].y, monitors[index].width,
                                monitors[index].height);
        screen.isMain = monitors[index].primary != 0;
        screens.push_back(screen);
    }
    if (monitors != nullptr) {
        XRRFreeMonitors(monitors);
    }
    if (screens.empty()) {
        // No RandR: the root window is the one screen.
        ScreenInfo screen;
        screen.frame = makeRect(0, 0, DisplayWidth(display, DefaultScreen(display)),
                                DisplayHeight(display, DefaultScreen(display)));
        screens.push_back(screen);
    }
    if (std::none_of(screens.begin(), screens.end(),
                     [](const ScreenInfo& s) { return s.isMain; })) {
        // Keeps one screen main even when no monitor is primary; the list is never empty here,
        // since the root was added above.
        screens.front().isMain = true;
    }
    std::stable_partition(screens.begin(), screens.end(),
                          [](const ScreenInfo& screen) { return screen.isMain; });

    // The work area of the current desktop, cut to each screen; the whole screen without one.
    const std::vector<long> desktop = cardinalListProperty(display, root, "_NET_CURRENT_DESKTOP");
    const std::vector<long> areas = cardinalListProperty(display, root, "_NET_WORKAREA");
    // Work areas come as four numbers per desktop: desktop 2 starts at index 8 and needs at least
    // 12 entries.
    const size_t first = 4 * static_cast<size_t>(desktop.empty() ? 0 : desktop.front());
    for (ScreenInfo& screen : screens) {
        screen.visibleFrame = screen.frame;
        if (areas.size() >= first + 4) {
            const Rect area =
                makeRect(areas[first], areas[first + 1], areas[first + 2], areas[first + 3]);
            // With screens 1920 by 1080 side by side and a work area of (0, 30, 3840, 1050), each
            // keeps its own 1920 columns from y 30 down. A screen the area misses stays whole.
            if (const Rect visible = intersection(screen.frame, area); !visible.isEmpty()) {
                screen.visibleFrame = visible;
            }
        }
    }
    return screens;
}

}  // namespace orvex::x11
