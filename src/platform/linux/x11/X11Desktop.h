#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/ScreenCapture.h"
#include "platform/WindowServer.h"
#include "platform/Workspace.h"

namespace orvex {
class RunLoop;
}

namespace orvex::x11 {

// The applications, windows and screen pixels of an X session, each on its own connection.
struct X11Desktop {
    std::shared_ptr<Workspace> workspace;
    std::shared_ptr<WindowServer> windowServer;
    std::shared_ptr<ScreenCapture> screenCapture;
    // How each one reads the session, for the start-up report ("EWMH and GIO", "XShm"...).
    std::string workspaceMechanism;
    std::string windowsMechanism;
    std::string captureMechanism;
    // Why the services are absent (no server answers), or nothing.
    std::optional<std::string> unavailableReason;
};

// Connects to `displayName` (nullptr for $DISPLAY). The workspace delivers its notifications on
// `loop` and watches the processes of the applications there.
X11Desktop connectX11Desktop(RunLoop& loop, const char* displayName = nullptr);

}  // namespace orvex::x11
