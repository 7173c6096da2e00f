#pragma once

#include "CommandLine.h"

namespace orvex::cli {

// Adds `orvex hotkey KEYCODE MODIFIERS`: hands a hotkey's press to the running orvexd. GNOME's
// custom keyboard shortcuts that orvexd adds run it; exits 0 when a hotkey of the daemon fired.
void addHotkeyCommand(Command& app);

}  // namespace orvex::cli
