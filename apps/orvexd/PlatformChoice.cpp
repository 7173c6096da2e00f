#include "PlatformChoice.h"

#include <stdexcept>

#include "platform/fake/FakeDesktop.h"

namespace orvex {

std::string availablePlatformNames() {
    return "fake";
}

Platform makePlatform(const std::string& name, RunLoop& loop) {
    if (name == "fake") {
        return fake::makeFakePlatform(loop);
    }
    throw std::invalid_argument("unknown platform \"" + name +
                                "\" (available: " + availablePlatformNames() + ")");
}

std::string platformBanner(const Platform& platform) {
    if (platform.name() == "fake") {
        return "Running on the simulated desktop (platform \"fake\"): no real keyboard, screen "
               "or application is used until the Linux desktop backends are built";
    }
    return "Running on the " + platform.name() + " desktop";
}

}  // namespace orvex
