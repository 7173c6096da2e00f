#pragma once

#include <optional>
#include <string>
#include <vector>

#include "model/Action.h"

namespace orvex {

// The desktop services a shortcut's steps need before a run of it may start. Typing, pressing
// keys and clicking need the input service; reading and pressing the interface elements of other
// applications need the accessibility bus. Everything else (scripts, files, sounds, web requests,
// messages, windows, the trash) needs neither, and a step whose own service is missing reports
// that itself when it runs.
struct DesktopServiceNeeds {
    bool input = false;
    bool accessibilityBus = false;
    bool operator==(const DesktopServiceNeeds&) const = default;
};

// What the desktop offers now, as far as the needs above go.
struct DesktopServiceState {
    // Why the input service cannot be used; nothing while it can.
    std::optional<std::string> inputUnavailable{};
    bool accessibilityBusAnswers = true;
};

DesktopServiceNeeds desktopServicesNeededBy(const Action& action);
DesktopServiceNeeds desktopServicesNeededBy(const std::vector<Action>& actions);

// The refusal of a run whose steps need what `state` lacks: each missing service, why, and what
// the user does about it. Nothing when every needed service is there.
std::optional<std::string> missingDesktopServiceMessage(const DesktopServiceNeeds& needs,
                                                        const DesktopServiceState& state);

}  // namespace orvex
