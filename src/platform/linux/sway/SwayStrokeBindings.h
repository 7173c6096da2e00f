#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/KeyboardTap.h"

namespace orvex::sway {

// How a stroke the engine may swallow becomes a pair of sway bindings, and how sway's binding
// events are read back. Each stroke is bound by the symbol its key types in the user's layout
// (`symbol`, found by SwayKeymap) with its modifiers: a press binding that does not repeat and a
// release binding, whose commands are "nop" with a marker that names the stroke and the edge. sway
// runs the marker's command, which does nothing, and tells its binding event to every subscriber.
// Pure; any thread.

// The sway modifier names of the flags ("Ctrl+Mod1"): Shift, Ctrl, Mod1 (Option, Alt), Mod4
// (Command, Super) and Lock (Caps Lock).
std::string swayModifiersOf(uint64_t flags);

// "bindsym --no-repeat Ctrl+Mod1+k nop orvex-key press 40 786432", or the "--release" one.
std::string bindCommand(const KeyStroke& stroke, const std::string& symbol, bool release);
// The command that removes that binding again.
std::string unbindCommand(const KeyStroke& stroke, const std::string& symbol, bool release);

// The binding of a stroke inside the runtime mode `mode`: a press binding whose marker says "tap",
// since the mode has no release bindings. sway remembers the release binding of a held key and
// runs it after the key goes up, even when the binding was removed meanwhile (which crashes it);
// the mode's bindings change with every stroke of a sequence, so they must hold no release.
std::string modeBindCommand(std::string_view mode, const KeyStroke& stroke,
                            const std::string& symbol);
std::string modeUnbindCommand(std::string_view mode, const KeyStroke& stroke,
                              const std::string& symbol);

// A binding event's command read back: the stroke, and whether it was released or, for a mode's
// binding, typed (pressed, with no release to follow). Nothing for a command that is not one of
// ours (the user's own bindings).
struct BoundStroke {
    KeyStroke stroke;
    bool release = false;
    bool tap = false;
    bool operator==(const BoundStroke&) const = default;
};
std::optional<BoundStroke> parseBindingCommand(std::string_view command);

}  // namespace orvex::sway
