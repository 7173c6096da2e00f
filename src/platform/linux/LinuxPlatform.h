#pragma once

#include "platform/PlatformChoice.h"

namespace orvex {

// The real Linux desktop as a backend of the platform choice. Each mechanism is probed quietly
// and brings up the services it carries; what it cannot carry is replaced by an unavailable
// stand-in and reported with the reason. A headless machine so still runs schedules, links,
// channels, the bridge and the MCP server. Named explicitly, the backend refuses to start
// without a display, since the user asked for a desktop it cannot drive.
//
// Chosen automatically while $DISPLAY names a server that does not answer yet (a daemon started
// ahead of its session), it still comes up: the keyboard tap, input and the clipboard wait for
// that server and take it up when it answers, and the first log line says they wait; the
// workspace, windows and screen capture are unavailable until the next start.
//
// A new mechanism (X11, AT-SPI, GTK, logind, netlink, speech...) adds its connect step in
// LinuxPlatform.cpp and replaces the stand-ins of the services it carries.
//
// The session decides the mechanisms: in an X11 session the X server's; in a Wayland session
// never X11's grabs, XTest or EWMH (they reach only XWayland's windows, even with $DISPLAY set),
// and each service it cannot carry there says why and what the user can do.
ConnectedPlatform connectLinuxPlatform(RunLoop& loop, const PlatformSettings& settings, bool named);

struct LinuxSession;
// The same for a session already probed (tests give theirs).
ConnectedPlatform connectLinuxPlatformIn(const LinuxSession& session, RunLoop& loop,
                                         const PlatformSettings& settings, bool named);

}  // namespace orvex
