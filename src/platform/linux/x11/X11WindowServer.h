#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "platform/WindowServer.h"
#include "platform/linux/x11/X11Connection.h"

namespace orvex::x11 {

// The top-level windows of an X session as its EWMH window manager lists them
// (_NET_CLIENT_LIST_STACKING), with frames that include the manager's decorations
// (_NET_FRAME_EXTENTS), and the screens as XRandR monitors with the work area the manager leaves
// for windows (_NET_WORKAREA). Moves, raises and minimizations are asked of the window manager as
// a pager asks, so it keeps its own rules. One connection of its own, used under a lock and opened
// again after the server went away. Safe from any thread.
class X11WindowServer final : public WindowServer {
  public:
    using OwnerName = std::function<std::optional<std::string>(int32_t pid)>;

    // Nothing when no X server answers at `displayName` (nullptr names $DISPLAY). `ownerName`
    // names a window's application (the workspace knows its desktop entry); without an answer the
    // window's class names it.
    static std::shared_ptr<X11WindowServer> connect(const char* displayName, OwnerName ownerName);

    std::vector<WindowInfo> windows(bool onScreenOnly) const override;
    std::optional<WindowInfo> window(WindowId id) const override;
    void setFrame(WindowId id, const Rect& frame) override;
    void raise(WindowId id) override;
    void minimize(WindowId id) override;
    std::vector<ScreenInfo> screens() const override;

    // Beyond the platform's window list (which has no such requests yet): brings the window to
    // the front and gives it the keyboard, as a click on it in a taskbar would; and asks it to
    // close as its close button would, so its application may still ask to save. Each throws
    // windowNotFound for an unknown window.
    void focus(WindowId id);
    void close(WindowId id);

  private:
    X11WindowServer(std::string displayName, OwnerName ownerName, DisplayPtr display);
    // The live connection, opened again when the server went away; throws unavailable.
    _XDisplay* session() const;
    std::optional<WindowInfo> describe(_XDisplay* display, unsigned long window) const;
    // Throws windowNotFound unless the window manager lists the window.
    void requireListed(_XDisplay* display, WindowId id) const;

    std::string displayName_;
    OwnerName ownerName_;
    mutable std::mutex mutex_;
    mutable DisplayPtr display_;
};

}  // namespace orvex::x11
