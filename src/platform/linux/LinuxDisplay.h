#pragma once

#include <optional>
#include <string>

namespace orvex {

// Why the X11 services cannot come up, or nothing when $DISPLAY names a display to drive. Reads
// only the environment, so a process can ask before it loads anything of the desktop.
std::optional<std::string> displayProblem();

}  // namespace orvex
