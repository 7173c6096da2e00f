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
    // Whether a server answered the probe.
    bool serverAnswered = false;
    // Set by awaitX11Services: what the services wait for.
    std::optional<std::string> waitingReason;
};

// Connects to `displayName` (nullptr for $DISPLAY).
X11Services connectX11Services(const char* displayName = nullptr);

// The same services for a display whose server does not answer yet, as when a daemon starts
// before the session's X server: each connects on its first use once one does, and fails as for
// a lost server until then.
X11Services awaitX11Services(const std::string& display);

}  // namespace orvex::x11
