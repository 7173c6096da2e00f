#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/Geometry.h"

namespace orvex {

class WindowServerError : public std::runtime_error {
  public:
    enum class Kind { windowNotFound, unavailable, failed };
    WindowServerError(Kind kind, const std::string& message)
        : std::runtime_error(message), kind_(kind) {}
    Kind kind() const { return kind_; }

  private:
    Kind kind_;
};

using WindowId = uint32_t;

struct WindowInfo {
    WindowId id = 0;
    int32_t ownerPid = 0;
    std::string ownerName{};
    std::optional<std::string> title{};
    Rect frame{};
    // 0 for ordinary windows; higher layers (panels, menus, dialogs of system agents) stay above.
    int layer = 0;
    bool isOnScreen = true;
    bool isMinimized = false;
    // A dialog that holds its application until answered: marked modal, or a dialog window.
    bool isModalDialog = false;
    bool operator==(const WindowInfo&) const = default;
};

// The windows of every application and the screens they are on. Safe from any thread.
class WindowServer {
  public:
    virtual ~WindowServer() = default;

    // Front to back. Throws unavailable when there is no window system to ask.
    virtual std::vector<WindowInfo> windows(bool onScreenOnly) const = 0;
    virtual std::optional<WindowInfo> window(WindowId id) const = 0;
    // Each throws windowNotFound for an unknown window.
    virtual void setFrame(WindowId id, const Rect& frame) = 0;
    // Puts the window in front of the other windows of its layer without activating its owner.
    virtual void raise(WindowId id) = 0;
    virtual void minimize(WindowId id) = 0;
    // The displays, the main one first.
    virtual std::vector<ScreenInfo> screens() const = 0;
};

}  // namespace orvex
