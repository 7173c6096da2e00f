#include "plugins/actions/TerminalWindows.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <string_view>

namespace orvex {
namespace {

// The class names and desktop ids of the terminal emulators Debian and the common desktops ship,
// in lower case.
constexpr std::array<std::string_view, 58> kTerminals = {
    "alacritty",
    "aterm",
    "blackbox",
    "com.gexperts.tilix",
    "com.mitchellh.ghostty",
    "com.raggesilver.blackbox",
    "contour",
    "cool-retro-term",
    "debian-uxterm",
    "debian-xterm",
    "deepin-terminal",
    "eterm",
    "evilvte",
    "foot",
    "footclient",
    "ghostty",
    "gnome-terminal",
    "gnome-terminal-server",
    "guake",
    "hyper",
    "io.elementary.terminal",
    "kgx",
    "kitty",
    "konsole",
    "kterm",
    "lilyterm",
    "lxterminal",
    "mate-terminal",
    "mlterm",
    "org.codeberg.dnkl.foot",
    "org.gnome.console",
    "org.gnome.ptyxis",
    "org.gnome.terminal",
    "org.kde.konsole",
    "org.kde.yakuake",
    "org.wezfurlong.wezterm",
    "pterm",
    "ptyxis",
    "qterminal",
    "roxterm",
    "rxvt",
    "rxvt-unicode",
    "sakura",
    "st",
    "st-256color",
    "terminator",
    "terminology",
    "termite",
    "tilda",
    "tilix",
    "urxvt",
    "uxterm",
    "wezterm",
    "wezterm-gui",
    "x-terminal-emulator",
    "xfce4-terminal",
    "xterm",
    "yakuake",
};

std::string lowercase(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

}  // namespace

bool isTerminalWindow(const std::vector<std::string>& windowClass) {
    return std::any_of(windowClass.begin(), windowClass.end(), [](const std::string& name) {
        const std::string lower = lowercase(name);
        return std::find(kTerminals.begin(), kTerminals.end(), lower) != kTerminals.end();
    });
}

}  // namespace orvex
