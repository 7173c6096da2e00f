#pragma once

#include <memory>
#include <string>

#include "base/Paths.h"
#include "base/RunLoop.h"
#include "platform/InputSynthesizer.h"
#include "platform/KeyboardTap.h"
#include "platform/PlatformChoice.h"
#include "platform/ScreenCapture.h"
#include "platform/Workspace.h"

namespace orvex {
class GlibLoopThread;
}

namespace orvex::gnome {

// The services of a GNOME Wayland session, each with the line the status table shows: a working
// service names its mechanism, one that cannot work says why and what to do.
template <typename Service>
struct GnomeService {
    std::shared_ptr<Service> service;
    ServiceStatus status;
};

// Hotkeys through the desktop's GlobalShortcuts portal where it opens a session, else through
// custom keyboard shortcuts whose command is the `orvex` program beside this one, handing strokes
// to the daemon of `paths`.
GnomeService<KeyboardTap> connectGnomeKeyboardTap(RunLoop& loop, const Paths& paths);
// Typing and clicking through Mutter's remote desktop service on the session bus.
GnomeService<InputSynthesizer> connectGnomeInput();
// The front application and app switches from window activations on the accessibility bus,
// whose client runs on `glibThread`.
GnomeService<Workspace> connectGnomeWorkspace(RunLoop& loop,
                                              std::shared_ptr<GlibLoopThread> glibThread);
// Screen pixels through the desktop's Screenshot portal.
GnomeService<ScreenCapture> connectGnomeScreenCapture();

// The `orvex` program that belongs with the running one: beside it (an installed package), in
// the build tree's folder for it, else whichever one PATH finds.
std::string companionOrvexProgram();

}  // namespace orvex::gnome
