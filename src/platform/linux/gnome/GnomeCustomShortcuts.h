#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/KeyboardTap.h"

namespace orvex::gnome {

// How a stroke becomes one of GNOME's custom keyboard shortcuts (the ones GNOME Settings lists
// under "Custom Shortcuts", which GNOME's settings daemon runs). Each lives at a settings path of
// its own, listed in the media-keys schema's "custom-keybindings"; Orvex's paths carry the stroke
// in their last part ("orvex-40-786432"), which is how the daemon knows its own and never touches
// the user's. Pure; any thread.

// "orvex-40-786432": the stroke as the name of an Orvex shortcut, and the stroke it names (nothing
// for any other name).
std::string shortcutIdOf(const KeyStroke& stroke);
std::optional<KeyStroke> strokeOfShortcutId(std::string_view name);

// "/org/gnome/settings-daemon/plugins/media-keys/custom-keybindings/orvex-40-786432/".
std::string customShortcutPath(const KeyStroke& stroke);
// The stroke an Orvex shortcut's path names; nothing for any other path.
std::optional<KeyStroke> strokeOfCustomShortcutPath(std::string_view path);

// The shortcut's binding as GNOME stores it: GTK's accelerator, "<Control><Alt>k", from the
// symbol the key types in the user's layout (GNOME matches shortcuts by symbol).
std::string gnomeAcceleratorOf(const KeyStroke& stroke, const std::string& symbol);
// The trigger the GlobalShortcuts portal is offered: "CTRL+ALT+k", the symbol as above.
std::string portalTriggerOf(const KeyStroke& stroke, const std::string& symbol);
// The name GNOME Settings shows: "Orvex hotkey Ctrl+Alt+k".
std::string customShortcutName(const KeyStroke& stroke, const std::string& symbol);
// The command the settings daemon runs on the stroke: `orvex` handing it to this daemon, quoted
// for the daemon's shell-like parsing. `dataHome` names the daemon's data home (its control
// socket lies there).
std::string handOffCommand(const std::string& orvexProgram, const std::string& dataHome,
                           const KeyStroke& stroke);

}  // namespace orvex::gnome
