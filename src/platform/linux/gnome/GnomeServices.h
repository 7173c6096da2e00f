#pragma once

#include <memory>
#include <string>

#include "base/Paths.h"
#include "base/RunLoop.h"
#include "platform/KeyboardTap.h"
#include "platform/PlatformChoice.h"

namespace orvex::gnome {

// Hotkeys in a GNOME session, through custom keyboard shortcuts whose command is the `orvex`
// program beside this one, handing strokes to the daemon of `paths`; with the line the status
// table shows.
struct GnomeKeyboardTap {
    std::shared_ptr<KeyboardTap> service;
    ServiceStatus status;
};
GnomeKeyboardTap connectGnomeKeyboardTap(RunLoop& loop, const Paths& paths);

// The `orvex` program that belongs with the running one: beside it (an installed package), in
// the build tree's folder for it, else whichever one PATH finds.
std::string companionOrvexProgram();

}  // namespace orvex::gnome
