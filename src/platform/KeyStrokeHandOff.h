#pragma once

#include "platform/KeyboardTap.h"

namespace orvex {

// A keyboard tap whose strokes reach the process from outside: the desktop runs a command of
// ours for a shortcut, and the command hands the stroke to the daemon over its control socket.
class KeyStrokeHandOff {
  public:
    virtual ~KeyStrokeHandOff() = default;
    // The stroke the desktop saw pressed; main thread. False when the tap holds no such stroke
    // now (a command left over from an older document, or the tap is off): nothing fires then.
    virtual bool handOff(const KeyStroke& stroke) = 0;
};

}  // namespace orvex
