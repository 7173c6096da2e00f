#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/InputSynthesizer.h"
#include "platform/Pasteboard.h"
#include "platform/linux/x11/X11SentKeys.h"

namespace orvex::x11 {

// The services an X session provides today, found by probing quietly: input synthesis (XTest)
// and the clipboard (CLIPBOARD with XFixes). Each is absent, with the reason, when the server
// lacks what it needs.
struct X11Services {
    std::string display;  // the display probed, as $DISPLAY names it
    std::shared_ptr<InputSynthesizer> inputSynthesizer;
    std::shared_ptr<Pasteboard> pasteboard;
    // What the synthesizer sent, for the keyboard tap to recognise the engine's own keys.
    std::shared_ptr<X11SentKeys> sentKeys;
    // Why a service is absent (no server at all, or an extension missing); nothing when all came.
    std::optional<std::string> unavailableReason;
};

// Connects to `displayName` (nullptr for $DISPLAY).
X11Services connectX11Services(const char* displayName = nullptr);

}  // namespace orvex::x11
