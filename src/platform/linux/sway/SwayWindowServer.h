#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/WindowServer.h"
#include "platform/linux/sway/SwayRequests.h"

namespace orvex::sway {

// The windows of a sway session, read from its tree (GET_TREE) on each query and changed with
// commands for one container ([con_id=N] ...); the window ids are sway's container ids. sway
// stacks no windows over each other but floating ones and has no minimized windows: a window
// whose frame is set floats at that frame, raising one focuses it, and minimizing one puts it in
// the scratchpad. Safe from any thread.
class SwayWindowServer final : public WindowServer {
  public:
    // The name of the application that owns a process's windows.
    using OwnerName = std::function<std::optional<std::string>(int32_t pid)>;

    SwayWindowServer(const std::string& socketPath, OwnerName ownerName);

    std::vector<WindowInfo> windows(bool onScreenOnly) const override;
    std::optional<WindowInfo> window(WindowId id) const override;
    void setFrame(WindowId id, const Rect& frame) override;
    void raise(WindowId id) override;
    void minimize(WindowId id) override;
    std::vector<ScreenInfo> screens() const override;

  private:
    std::string ask(SwayMessageType type) const;
    // Runs the commands for the window; throws windowNotFound for an unknown one.
    void runFor(WindowId id, const std::string& commands);

    mutable SwayRequests requests_;
    OwnerName ownerName_;
};

}  // namespace orvex::sway
