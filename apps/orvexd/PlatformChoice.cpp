#include "PlatformChoice.h"

#include <stdexcept>

#include "SystemServices.h"
#include "platform/CloudContainer.h"
#include "platform/SecretStore.h"
#include "platform/fake/FakeDesktop.h"
#include "platform/linux/LinuxClockEvents.h"
#include "platform/linux/LinuxCloudContainer.h"
#include "platform/linux/SecretServiceStore.h"

namespace orvex {

std::string availablePlatformNames() {
    return "fake";
}

Platform makePlatform(const std::string& name, RunLoop& loop, const Paths& paths,
                      const std::vector<size_t>& alertAnswers) {
    if (name != "fake") {
        throw std::invalid_argument("unknown platform \"" + name +
                                    "\" (available: " + availablePlatformNames() + ")");
    }
    std::shared_ptr<fake::FakeDesktop> desktop;
    Platform platform = fake::makeFakePlatform(loop, &desktop);
    if (!alertAnswers.empty()) {
        desktop->queueAlertAnswers(alertAnswers);
    }
    platform.secretStore = makeSecretStore(paths);
    platform.cloudContainer = std::make_shared<LinuxCloudContainer>(paths.cloudDirectory(), loop);
    // The clock and the time zone are the machine's own, whichever desktop drives the engine.
    platform.clockEvents = LinuxClockEvents::create(loop);
    attachSystemServices(platform, loop, paths);
    return platform;
}

std::string platformBanner(const Platform& platform) {
    if (platform.name() == "fake") {
        return "Running on the simulated desktop (platform \"fake\"): no real keyboard, screen "
               "or application is used until the Linux desktop backends are built";
    }
    return "Running on the " + platform.name() + " desktop";
}

}  // namespace orvex
