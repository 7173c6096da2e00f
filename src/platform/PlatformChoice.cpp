#include "platform/PlatformChoice.h"

#include <memory>
#include <utility>

#include "platform/fake/FakePlatformConnection.h"
#include "platform/linux/LinuxClockEvents.h"
#include "platform/linux/LinuxCloudContainer.h"
#include "platform/linux/LinuxPlatform.h"
#include "platform/linux/SecretServiceStore.h"

namespace orvex {
namespace {

// The simulated desktop on this machine's own secrets, synced folder and clock: they are files
// and the machine's, not the desktop's, so a token stored today is there tomorrow.
ConnectedPlatform connectSimulatedDesktop(RunLoop& loop, const PlatformSettings& settings, bool) {
    fake::MachineServices machine;
    machine.secretStore = makeSecretStore(settings.paths);
    machine.cloudContainer =
        std::make_shared<LinuxCloudContainer>(settings.paths.cloudDirectory(), loop);
    std::shared_ptr<LinuxClockEvents> clock = LinuxClockEvents::create(loop);
    machine.clockMechanism = "timerfd and inotify";
    machine.clockUnavailableReason = clock->unavailableReason();
    machine.clockEvents = std::move(clock);
    return fake::connectFakePlatform(loop, settings, std::move(machine));
}

}  // namespace

const std::vector<PlatformBackend>& platformBackends() {
    // In the order the automatic choice tries them.
    static const std::vector<PlatformBackend> backends = {
        {"linux", true, &connectLinuxPlatform},
        {"fake", false, &connectSimulatedDesktop},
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
