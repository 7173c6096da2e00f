#include "platform/linux/LinuxSession.h"

#include "platform/linux/dbus/SessionBusNames.h"
#include "platform/linux/sway/SwayProbe.h"

namespace orvex {

std::string LinuxSession::description() const {
    switch (kind) {
        case SessionKind::x11:
            return "an X11 session" + (x11Display.empty() ? "" : " on " + x11Display);
        case SessionKind::none:
            return "no graphical session";
        case SessionKind::wayland:
            break;
    }
    switch (compositor) {
        case Compositor::sway:
            return "a Wayland session of sway " + compositorVersion;
        case Compositor::kwin:
            return "a Wayland session of KDE Plasma (KWin)";
        case Compositor::gnomeShell:
            return "a Wayland session of GNOME Shell";
        case Compositor::none:
        case Compositor::unidentified:
            break;
    }
    return "a Wayland session of a compositor Orvex does not know";
}

SessionProbes SessionProbes::machine() {
    return {&sway::swayVersion,
            [](const std::string& folder) {
                return folder.empty() ? std::vector<std::string>{} : sway::swaySocketsIn(folder);
            },
            sessionBusNameOwnerProbe()};
}

LinuxSession detectLinuxSession(const SessionVariables& variables, const SessionProbes& probes) {
    LinuxSession session;
    session.kind = sessionKind(variables);
    if (session.kind == SessionKind::x11) {
        session.x11Display = variables.display;
        return session;
    }
    if (session.kind == SessionKind::none) {
        return session;
    }
    session.xwaylandDisplay = variables.display;
    session.waylandDisplay = variables.waylandDisplay;
    // $SWAYSOCK first; a stale one (a compositor that ended) is passed over for a live socket.
    std::vector<std::string> sockets = probes.swaySockets(variables.runtimeFolder);
    if (!variables.swaySocket.empty()) {
        std::erase(sockets, variables.swaySocket);
        sockets.insert(sockets.begin(), variables.swaySocket);
    }
    for (const std::string& socket : sockets) {
        if (const auto version = probes.swayVersion(socket)) {
            session.compositor = Compositor::sway;
            session.compositorVersion = *version;
            session.swaySocket = socket;
            return session;
        }
    }
    if (probes.busNameHasOwner("org.kde.KWin")) {
        session.compositor = Compositor::kwin;
    } else if (probes.busNameHasOwner("org.gnome.Shell") ||
               probes.busNameHasOwner("org.gnome.Mutter.DisplayConfig")) {
        // GNOME Shell, or Mutter alone (GNOME's compositor without the shell) offering the same.
        session.compositor = Compositor::gnomeShell;
    } else {
        session.compositor = Compositor::unidentified;
    }
    return session;
}

}  // namespace orvex
