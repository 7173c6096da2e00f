#pragma once

#include <optional>
#include <string>

namespace orvex {

// The variables a graphical session hands its programs, as read at start.
struct SessionVariables {
    std::string sessionType;     // $XDG_SESSION_TYPE: "x11", "wayland", "tty"...
    std::string waylandDisplay;  // $WAYLAND_DISPLAY
    std::string display;         // $DISPLAY (in a Wayland session, XWayland's)
    std::string swaySocket;      // $SWAYSOCK
    std::string runtimeFolder;   // $XDG_RUNTIME_DIR

    static SessionVariables fromEnvironment();
};

enum class SessionKind { x11, wayland, none };

// Which kind of session a program runs in: $XDG_SESSION_TYPE when it names one, else a Wayland
// session whenever $WAYLAND_DISPLAY is set (even with $DISPLAY set too, which then names
// XWayland), else X11 when $DISPLAY is set. Pure.
SessionKind sessionKind(const SessionVariables& variables);

// Why no desktop service can come up, or nothing when the environment names a session (X11 or
// Wayland) to drive. Reads only the environment, so a process can ask before it loads anything
// of the desktop.
std::optional<std::string> displayProblem();

}  // namespace orvex
