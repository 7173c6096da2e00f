/*
 * Builds the bundle of X services in one of two ways: at once, against a server that must answer a
 * probe, or deferred, for a server still to come. Both ways create the sent-key record first and
 * hand the synthesizer the same object the caller gets, so a tap given it sees what the
 * synthesizer enters.
 */
#include "platform/linux/x11/X11Services.h"

#include <cstdlib>

#include "platform/linux/x11/X11Connection.h"
#include "platform/linux/x11/X11InputSynthesizer.h"
#include "platform/linux/x11/X11Pasteboard.h"

namespace orvex::x11 {

X11Services connectX11Services(const char* displayName) {
    X11Services services;
    // Only nullptr falls back to the environment; an empty argument ends in the early return
    // below, even with $DISPLAY set.
    const char* named = displayName != nullptr ? displayName : std::getenv("DISPLAY");
    services.display = named != nullptr ? named : "";
    if (services.display.empty()) {
        services.unavailableReason = "no X display is set ($DISPLAY is empty)";
        return services;
    }
    // One quiet probe first, so a missing server is one clear reason rather than one per service.
    if (DisplayPtr probe{openDisplay(services.display.c_str())}; !probe) {
        services.unavailableReason = "the X server at " + services.display + " does not answer";
        return services;
    }
    services.serverAnswered = true;
    services.sentKeys = std::make_shared<X11SentKeys>();
    services.inputSynthesizer =
        X11InputSynthesizer::connect(services.display.c_str(), services.sentKeys);
    services.pasteboard = X11Pasteboard::connect(services.display.c_str());
    // One reason is kept, the synthesizer's first: with both services absent, only XTEST is named.
    // A service that did connect stays usable beside the reason.
    if (!services.inputSynthesizer) {
        services.unavailableReason = "the X server lacks the XTEST extension";
    } else if (!services.pasteboard) {
        services.unavailableReason = "the X server lacks the XFIXES extension";
    }
    return services;
}

X11Services awaitX11Services(const std::string& display) {
    X11Services services;
    services.display = display;
    services.sentKeys = std::make_shared<X11SentKeys>();
    services.inputSynthesizer = X11InputSynthesizer::awaitServer(display, services.sentKeys);
    services.pasteboard = X11Pasteboard::awaitServer(display);
    // serverAnswered stays false and unavailableReason unset here, so waiting can be told from
    // failure.
    services.waitingReason = "waiting for the X server at " + display;
    return services;
}

}  // namespace orvex::x11
