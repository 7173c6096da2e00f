#pragma once

#include <string>
#include <vector>

namespace orvex {

// Whether a window with these class names (X11's WM_CLASS instance and class, or an application's
// desktop id and name) is a terminal emulator. Text for a terminal is typed key by key rather
// than pasted: Control+V is no paste there (xterm inserts the next key literally, others send it
// to the program inside), and each terminal pastes with a chord of its own, or only the primary
// selection.
bool isTerminalWindow(const std::vector<std::string>& windowClass);

}  // namespace orvex
