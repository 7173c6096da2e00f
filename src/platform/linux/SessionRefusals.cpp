#include "platform/linux/SessionRefusals.h"

namespace orvex {
namespace {

// The X11 session a user of this compositor can log in to instead, where every service works.
std::string x11SessionRemedy(Compositor compositor) {
    switch (compositor) {
        case Compositor::kwin:
            return "choose \"Plasma (X11)\" at the login screen";
        case Compositor::gnomeShell:
            return "choose \"GNOME on Xorg\" at the login screen";
        default:
            return "log in to an X11 session";
    }
}

// Why no hotkey can be registered with this compositor.
std::string hotkeyReason(Compositor compositor) {
    const std::string x11 = "X11 grabs see no key typed into a Wayland window, and ";
    switch (compositor) {
        case Compositor::gnomeShell:
            return x11 + "GNOME Shell lets no program register global hotkeys";
        default:
            return x11 + "this compositor offers no hotkey service Orvex knows";
    }
}

}  // namespace

std::optional<ServiceRefusal> waylandRefusal(const LinuxSession& session,
                                             std::string_view service) {
    if (session.kind != SessionKind::wayland) {
        return std::nullopt;
    }
    const std::string remedy = x11SessionRemedy(session.compositor);
    // sway carries every one: hotkeys through its IPC bindings, applications and windows through
    // its tree, and wlroots' own protocols the input, the clipboard and the screen's pixels.
    if (session.compositor == Compositor::sway) {
        return std::nullopt;
    }
    // KDE's global shortcuts carry the hotkeys, KWin's fake input the input, data-control the
    // clipboard, KWin's script the applications and windows and KWin's screenshot service the
    // screen's pixels; those services say themselves why they cannot work.
    if (session.compositor == Compositor::kwin &&
        (service == "keyboard tap" || service == "input" || service == "pasteboard" ||
         service == "workspace" || service == "windows" || service == "screen capture")) {
        return std::nullopt;
    }
    if (service == "keyboard tap") {
        return ServiceRefusal{"none", hotkeyReason(session.compositor), remedy + " to use hotkeys"};
    }
    struct Gap {
        std::string_view service;
        const char* mechanism;
        const char* reason;
        const char* purpose;
    };
    static constexpr Gap gaps[] = {
        {"input", "XTest", "XTest reaches only XWayland windows in a Wayland session",
         "to type and click from shortcuts"},
        {"pasteboard", "X11 CLIPBOARD",
         "the X11 clipboard reaches Wayland windows only while an XWayland window has the focus",
         "to read and write the clipboard"},
        {"workspace", "EWMH",
         "EWMH lists only XWayland windows, so the front application is unknown",
         "to follow the front application"},
        {"windows", "EWMH", "EWMH lists only XWayland windows", "to list and move windows"},
        {"screen capture", "XShm", "X11 captures show only XWayland windows in a Wayland session",
         "to capture the screen"},
    };
    for (const Gap& gap : gaps) {
        if (gap.service == service) {
            return ServiceRefusal{gap.mechanism, gap.reason, remedy + " " + gap.purpose};
        }
    }
    return std::nullopt;
}

std::optional<ServiceRefusal> windowsRefusal(const LinuxSession& session) {
    if (session.kind != SessionKind::wayland || !session.xwaylandDisplay.empty()) {
        return std::nullopt;
    }
    return ServiceRefusal{"GTK 3 through XWayland",
                          "Orvex's windows need XWayland in a Wayland session, and DISPLAY is "
                          "not set",
                          "enable XWayland in the compositor (sway: \"xwayland enable\")"};
}

std::string noSessionRemedy() {
    return "start orvexd inside the graphical session, or run \"systemctl --user "
           "import-environment DISPLAY WAYLAND_DISPLAY XDG_SESSION_TYPE SWAYSOCK\" in it";
}

}  // namespace orvex
