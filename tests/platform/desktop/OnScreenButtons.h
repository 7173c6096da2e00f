#pragma once

#include <optional>
#include <string>

#include "platform/Geometry.h"

namespace orvex::testing {

// Where this process's button with `label` shows on screen, in a mapped window titled
// `windowTitle`; nothing while there is none. Runs GTK calls, so only on the GLib loop thread.
std::optional<Rect> buttonOnScreen(const std::string& windowTitle, const std::string& label);

// Whether the name on this process's button with `label` shows whole (not cut short by an
// ellipsis), in a mapped window titled `windowTitle`; nothing while there is no such button.
// Loop thread only.
std::optional<bool> buttonLabelShowsWhole(const std::string& windowTitle, const std::string& label);

// The screen position of the window titled `windowTitle`, while it is mapped. Loop thread only.
std::optional<Point> windowOrigin(const std::string& windowTitle);

// Whether the window titled `windowTitle` has the keyboard focus. Loop thread only.
bool windowIsActive(const std::string& windowTitle);

}  // namespace orvex::testing
