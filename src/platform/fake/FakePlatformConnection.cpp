#include "platform/fake/FakePlatformConnection.h"

#include "platform/SecretStore.h"
#include "platform/fake/FakeDesktop.h"
#include "platform/linux/LinuxClockEvents.h"
#include "platform/linux/LinuxCloudContainer.h"
#include "platform/linux/SecretServiceStore.h"

namespace orvex::fake {

ConnectedPlatform connectFakePlatform(RunLoop& loop, const PlatformSettings& settings, bool) {
    std::shared_ptr<FakeDesktop> desktop;
    ConnectedPlatform connected{makeFakePlatform(loop, &desktop), {}};
    if (!settings.alertAnswers.empty()) {
        desktop->queueAlertAnswers(settings.alertAnswers);
    }
    Platform& platform = connected.platform;
    platform.secretStore = makeSecretStore(settings.paths);
    platform.cloudContainer =
        std::make_shared<LinuxCloudContainer>(settings.paths.cloudDirectory(), loop);
    auto clock = LinuxClockEvents::create(loop);
    platform.clockEvents = clock;
    connected.services = {
        {"desktop", "simulated"},
        {"secrets", platform.secretStore->backendName()},
        {"clock", "timerfd and inotify", clock->unavailableReason()},
    };
    return connected;
}

}  // namespace orvex::fake
