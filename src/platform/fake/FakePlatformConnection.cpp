/*
 * Builds the simulated platform, queues any configured alert answers on its desktop, then installs
 * the caller's secret store, cloud container and clock events and lists what serves each.
 */
#include "platform/fake/FakePlatformConnection.h"

#include <utility>

#include "platform/fake/FakeDesktop.h"

namespace orvex::fake {

ConnectedPlatform connectFakePlatform(RunLoop& loop, const PlatformSettings& settings,
                                      MachineServices machine) {
    std::shared_ptr<FakeDesktop> desktop;
    ConnectedPlatform connected{makeFakePlatform(loop, &desktop), {}};
    if (!settings.alertAnswers.empty()) {
        desktop->queueAlertAnswers(settings.alertAnswers);
    }
    Platform& platform = connected.platform;
    platform.secretStore = std::move(machine.secretStore);
    platform.cloudContainer = std::move(machine.cloudContainer);
    platform.clockEvents = std::move(machine.clockEvents);
    // The secret store's name is asked of platform.secretStore because machine.secretStore was
    // emptied by the move above; the caller must have supplied a store that is not null.
    connected.services = {
        {"desktop", "simulated"},
        {"secrets", platform.secretStore->backendName()},
        {"clock", std::move(machine.clockMechanism), std::move(machine.clockUnavailableReason)},
    };
    return connected;
}

}  // namespace orvex::fake
