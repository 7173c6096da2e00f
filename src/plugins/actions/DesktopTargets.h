#pragma once

#include <optional>
#include <string>

#include "platform/Platform.h"
#include "platform/WindowServer.h"
#include "platform/Workspace.h"

namespace orvex {

// The ordinary window an action acts on: the front one of the front application (the front
// ordinary window at all when that application shows none), or the front one whose title
// contains `title`, ignoring letter case. Throws WindowServerError windowNotFound when there is
// none, naming the title looked for.
WindowInfo targetWindow(const Platform& desktop, const std::optional<std::string>& title);

// The running application whose name is `name` (ignoring letter case), or the front application
// when no name is given. Throws WorkspaceError applicationNotFound when there is none.
RunningApplication targetApplication(const Platform& desktop,
                                     const std::optional<std::string>& name);

// The screen that holds the centre of `frame`, else the main screen.
ScreenInfo screenOf(const Platform& desktop, const Rect& frame);

}  // namespace orvex
