#include "platform/PlatformChoice.h"

#include "platform/fake/FakePlatformConnection.h"
#include "platform/linux/LinuxPlatform.h"

namespace orvex {

const std::vector<PlatformBackend>& platformBackends() {
    // In the order the automatic choice tries them.
    static const std::vector<PlatformBackend> backends = {
        {"linux", true, &connectLinuxPlatform},
        {"fake", false, &fake::connectFakePlatform},
    };
    return backends;
}

std::string availablePlatformNames() {
    std::string names(kAutomaticPlatform);
    for (const PlatformBackend& backend : platformBackends()) {
        names += ", " + std::string(backend.name);
    }
    return names;
}

ConnectedPlatform connectPlatform(std::string_view name, RunLoop& loop,
                                  const PlatformSettings& settings) {
    if (name == kAutomaticPlatform) {
        std::string reasons;
        for (const PlatformBackend& backend : platformBackends()) {
            if (!backend.automatic) {
                continue;
            }
            try {
                return backend.connect(loop, settings, /*named=*/false);
            } catch (const PlatformUnavailableError& error) {
                reasons += (reasons.empty() ? "" : "; ") + std::string(error.what());
            }
        }
        throw PlatformUnavailableError("no desktop backend can start here (" + reasons + ")");
    }
    for (const PlatformBackend& backend : platformBackends()) {
        if (backend.name == name) {
            return backend.connect(loop, settings, /*named=*/true);
        }
    }
    throw std::invalid_argument("unknown platform \"" + std::string(name) +
                                "\" (available: " + availablePlatformNames() + ")");
}

std::string platformBanner(const Platform& platform) {
    if (platform.name() == "fake") {
        return "Running on the simulated desktop (platform \"fake\"): no real keyboard, screen "
               "or application is used";
    }
    return "Running on the " + platform.name() + " desktop";
}

std::string platformServicesLine(const ConnectedPlatform& connected) {
    // "name (mechanism)" rather than "name: mechanism", which the log's redaction would take for
    // a secret when the name is "secrets".
    std::string services;
    for (const ServiceStatus& status : connected.services) {
        services += (services.empty() ? "" : ", ") + status.service + " (" + status.mechanism +
                    (status.unavailableReason ? ", unavailable" : "") +
                    (status.waitingFor ? ", " + *status.waitingFor : "") + ")";
    }
    return platformBanner(connected.platform) + ": " + services;
}

std::vector<std::string> unavailableServiceLines(const ConnectedPlatform& connected) {
    std::vector<std::string> lines;
    for (const ServiceStatus& status : connected.services) {
        if (status.unavailableReason) {
            lines.push_back("Unavailable: " + status.service + " (" + *status.unavailableReason +
                            (status.remedy ? "; " + *status.remedy : "") + ")");
        }
    }
    return lines;
}

}  // namespace orvex
