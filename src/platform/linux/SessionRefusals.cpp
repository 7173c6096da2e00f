#include "platform/linux/SessionRefusals.h"

#include <span>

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

// Why no hotkey can be registered with a compositor whose hotkey service Orvex does not know.
constexpr const char* kNoHotkeyService =
    "X11 grabs see no key typed into a Wayland window, and this compositor offers no hotkey "
    "service Orvex knows";

// A service's gap in a Wayland session: the mechanism it would use, why it cannot, and what the
// user's fix gives back.
struct Gap {
    std::string_view service;
    const char* mechanism;
    const char* reason;
    const char* purpose;
};

std::optional<ServiceRefusal> refusalOf(std::span<const Gap> gaps, std::string_view service,
                                        const std::string& remedy) {
    for (const Gap& gap : gaps) {
        if (gap.service == service) {
            return ServiceRefusal{gap.mechanism, gap.reason, remedy + " " + gap.purpose};
        }
    }
    return std::nullopt;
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
    // GNOME's custom keyboard shortcuts carry the hotkeys, Mutter's remote desktop service the
    // input, the accessibility bus the front application and the Screenshot portal the screen's
    // pixels; those services say themselves why they cannot work.
    if (session.compositor == Compositor::gnomeShell &&
        (service == "keyboard tap" || service == "input" || service == "workspace" ||
         service == "screen capture")) {
        return std::nullopt;
    }
    if (service == "keyboard tap") {
        return ServiceRefusal{"none", kNoHotkeyService, remedy + " to use hotkeys"};
    }
    // What GNOME offers other programs for each, and why Orvex has none of it here.
    static constexpr Gap gnomeGaps[] = {
        {"pasteboard", "X11 CLIPBOARD",
         "GNOME offers programs no clipboard protocol (no data control), and this version of "
         "Orvex does not reach it through XWayland's clipboard yet",
         "to read and write the clipboard"},
        {"windows", "none",
         "GNOME Shell lets no program list, move or resize windows without a Shell extension",
         "to list and move windows"},
    };
    if (session.compositor == Compositor::gnomeShell) {
        return refusalOf(gnomeGaps, service, remedy);
    }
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
    return refusalOf(gaps, service, remedy);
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
