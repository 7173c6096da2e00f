#include "platform/linux/x11/X11Desktop.h"

#include <cstdlib>

#include "platform/linux/x11/X11ScreenCapture.h"
#include "platform/linux/x11/X11WindowServer.h"
#include "platform/linux/x11/X11Workspace.h"

namespace orvex::x11 {

X11Desktop connectX11Desktop(RunLoop& loop, const char* displayName) {
    X11Desktop desktop;
    const char* named = displayName != nullptr ? displayName : std::getenv("DISPLAY");
    const std::string display = named != nullptr ? named : "";
    auto workspace = X11Workspace::connect(display.c_str(), loop);
    if (!workspace) {
        desktop.unavailableReason = "the X server at " + display + " does not answer";
        return desktop;
    }
    // Windows are named after their applications as the workspace knows them; held weakly, so the
    // window list never keeps the workspace alive.
    std::weak_ptr<X11Workspace> weak = workspace;
    auto windows = X11WindowServer::connect(display.c_str(), [weak](int32_t pid) {
        auto workspace = weak.lock();
        return workspace ? workspace->applicationName(pid) : std::nullopt;
    });
    auto capture = X11ScreenCapture::connect(display.c_str());
    if (!windows || !capture) {
        desktop.unavailableReason = "the X server at " + display + " does not answer";
        return desktop;
    }
    desktop.workspaceMechanism = "EWMH, pidfd and GIO desktop entries";
    desktop.windowsMechanism = "EWMH and XRandR";
    desktop.captureMechanism = capture->usesSharedMemory() ? "XShm" : "X11 GetImage";
    desktop.workspace = std::move(workspace);
    desktop.windowServer = std::move(windows);
    desktop.screenCapture = std::move(capture);
    return desktop;
}

}  // namespace orvex::x11
