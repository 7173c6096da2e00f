#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/linux/LinuxDisplay.h"

namespace orvex {

// The compositor of a Wayland session, as far as probing can tell.
enum class Compositor { none, sway, kwin, gnomeShell, unidentified };

// The session a process runs in, found by probing rather than by trusting variables alone.
struct LinuxSession {
    SessionKind kind = SessionKind::none;
    Compositor compositor = Compositor::none;
    // sway's version, as its IPC socket told it ("1.7").
    std::string compositorVersion;
    // sway's IPC socket, once GET_VERSION was answered there.
    std::string swaySocket;
    // The X server the X11 services may drive: set only in an X11 session. In a Wayland session
    // X11 reaches only XWayland's windows, so grabs, XTest and EWMH are never used there.
    std::string x11Display;
    // In a Wayland session, XWayland's display when $DISPLAY names one (GTK's windows go there).
    std::string xwaylandDisplay;
    // In a Wayland session, $WAYLAND_DISPLAY: a name in the runtime folder, or a path.
    std::string waylandDisplay;

    // "an X11 session on :1", "a Wayland session of sway 1.7", "a Wayland session of GNOME
    // Shell", "no graphical session".
    std::string description() const;
};

// The questions the detection asks of the machine, so that tests can answer them.
struct SessionProbes {
    // The version sway answers GET_VERSION with on that socket; nothing when nothing answers.
    std::function<std::optional<std::string>(const std::string& socket)> swayVersion;
    // sway's IPC sockets in a runtime folder, for a process that did not inherit $SWAYSOCK.
    std::function<std::vector<std::string>(const std::string& runtimeFolder)> swaySockets;
    // Whether the session bus names an owner for a well-known name.
    std::function<bool(const std::string& name)> busNameHasOwner;

    // The machine's own answers: sway's IPC and the session bus.
    static SessionProbes machine();
};

// The session kind from the variables; in a Wayland session, the compositor: sway when a sway
// IPC socket ($SWAYSOCK first, then those in the runtime folder) answers GET_VERSION, KWin or GNOME
// Shell (or Mutter alone) when their names are owned on the session bus, else an unidentified one.
LinuxSession detectLinuxSession(const SessionVariables& variables, const SessionProbes& probes);

}  // namespace orvex
