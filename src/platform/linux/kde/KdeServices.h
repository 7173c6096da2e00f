#pragma once

#include <memory>

#include "base/RunLoop.h"
#include "platform/InputSynthesizer.h"
#include "platform/KeyboardTap.h"
#include "platform/Pasteboard.h"
#include "platform/PlatformChoice.h"
#include "platform/ScreenCapture.h"
#include "platform/WindowServer.h"
#include "platform/Workspace.h"

namespace orvex::kde {

// The services of a KDE Plasma Wayland session, each with the line the status table shows: a
// working service names its mechanism, one that cannot work says why and what to do.
template <typename Service>
struct KdeService {
    std::shared_ptr<Service> service;
    ServiceStatus status;
};

// Hotkeys through KDE's global shortcut service on the session bus.
KdeService<KeyboardTap> connectKdeKeyboardTap(RunLoop& loop);
// Typing and clicking through KWin's fake input, at the Wayland display named (a name in the
// runtime folder, or a path).
KdeService<InputSynthesizer> connectKdeInput(const std::string& waylandDisplay);
// The clipboard through the data-control protocol, at the same display.
KdeService<Pasteboard> connectKdeClipboard(const std::string& waylandDisplay);

// Applications and windows, from a KWin script that reports them over the session bus; one
// object serves both.
struct KdeWindows {
    KdeService<Workspace> workspace;
    KdeService<WindowServer> windows;
};
KdeWindows connectKdeWindows(RunLoop& loop);
// Screen pixels through KWin's screenshot service; `windows` (when it is KWin's) names the
// windows to KWin.
KdeService<ScreenCapture> connectKdeScreenCapture(const std::shared_ptr<WindowServer>& windows);

}  // namespace orvex::kde
