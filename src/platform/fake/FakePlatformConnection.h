#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/ClockEvents.h"
#include "platform/CloudContainer.h"
#include "platform/PlatformChoice.h"
#include "platform/SecretStore.h"

namespace orvex::fake {

// What the simulated desktop takes from the machine it runs on. The user's secrets and the synced
// folder are files, not desktop services, and the clock and time zone belong to the machine, so
// whoever composes a simulated desktop hands in the machine's real ones: a token stored today is
// there tomorrow. The simulated desktop itself knows no real backend.
struct MachineServices {
    std::shared_ptr<SecretStore> secretStore;
    std::shared_ptr<CloudContainer> cloudContainer;
    std::shared_ptr<ClockEvents> clockEvents;
    // How the clock watch works ("timerfd and inotify") and why it cannot, for the services line.
    std::string clockMechanism;
    std::optional<std::string> clockUnavailableReason{};
};

// The simulated desktop as a backend of the platform choice, on the machine's services.
ConnectedPlatform connectFakePlatform(RunLoop& loop, const PlatformSettings& settings,
                                      MachineServices machine);

}  // namespace orvex::fake
