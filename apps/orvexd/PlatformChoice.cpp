#include "PlatformChoice.h"

#include <stdexcept>

#include "platform/CloudContainer.h"
#include "platform/SecretStore.h"
#include "platform/fake/FakeDesktop.h"
#include "platform/linux/LinuxClockEvents.h"
#include "platform/linux/LinuxCloudContainer.h"
#include "platform/linux/SecretServiceStore.h"
#include "platform/linux/x11/X11Services.h"

namespace orvex {

std::string availablePlatformNames() {
    return "fake, linux";
}

Platform makePlatform(const std::string& name, RunLoop& loop, const Paths& paths,
                      const std::vector<size_t>& alertAnswers) {
    if (name != "fake" && name != "linux") {
        throw std::invalid_argument("unknown platform \"" + name +
                                    "\" (available: " + availablePlatformNames() + ")");
    }
    std::shared_ptr<fake::FakeDesktop> desktop;
    Platform platform = fake::makeFakePlatform(loop, &desktop);
    if (!alertAnswers.empty()) {
        desktop->queueAlertAnswers(alertAnswers);
    }
    if (name == "linux") {
        // The X session's services replace their simulated counterparts; the keyboard tap and
        // the rest of the desktop stay simulated until their backends land.
        x11::X11Services x11 = x11::connectX11Services();
        if (!x11.inputSynthesizer && !x11.pasteboard) {
            throw std::runtime_error("platform \"linux\" cannot start: " +
                                     x11.unavailableReason.value_or("no X server"));
        }
        platform.backendName = "linux";
        platform.inputSynthesizer =
            x11.inputSynthesizer ? x11.inputSynthesizer : platform.inputSynthesizer;
        platform.pasteboard = x11.pasteboard ? x11.pasteboard : platform.pasteboard;
    }
    platform.secretStore = makeSecretStore(paths);
    platform.cloudContainer = std::make_shared<LinuxCloudContainer>(paths.cloudDirectory(), loop);
    // The clock and the time zone are the machine's own, whichever desktop drives the engine.
    platform.clockEvents = LinuxClockEvents::create(loop);
    return platform;
}

std::string platformBanner(const Platform& platform) {
    if (platform.name() == "fake") {
        return "Running on the simulated desktop (platform \"fake\"): no real keyboard, screen "
               "or application is used until the Linux desktop backends are built";
    }
    if (platform.name() == "linux") {
        return "Running on the linux desktop: input synthesis (XTest) and the clipboard "
               "(CLIPBOARD) use the X server at $DISPLAY; the keyboard tap and the other desktop "
               "services are still simulated";
    }
    return "Running on the " + platform.name() + " desktop";
}

}  // namespace orvex
