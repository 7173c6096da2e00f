#include "SystemServices.h"

#include "engine/OXEngine.h"
#include "engine/ShortcutExecutor.h"
#include "platform/linux/FileUserDefaults.h"
#include "platform/linux/dbus/LogindPowerEvents.h"
#include "platform/linux/netlink/NetlinkNetworkEvents.h"
#include "platform/linux/speech/EspeakSpeechSynthesizer.h"

namespace orvex {

std::vector<std::string> systemServiceNotes(const Platform& platform) {
    std::vector<std::string> notes;
    if (const auto power = std::dynamic_pointer_cast<LogindPowerEvents>(platform.powerEvents)) {
        notes.push_back(power->unavailableReason()
                            ? "Power events: " + *power->unavailableReason()
                            : std::string("Power events: sleep, wake and power-off come from "
                                          "logind, which waits for their launchers"));
    }
    if (const auto network =
            std::dynamic_pointer_cast<NetlinkNetworkEvents>(platform.networkEvents)) {
        notes.push_back(network->unavailableReason()
                            ? "Network events: " + *network->unavailableReason()
                            : std::string("Network events: changes come from the kernel "
                                          "(rtnetlink)"));
    }
    if (const auto speech =
            std::dynamic_pointer_cast<EspeakSpeechSynthesizer>(platform.speechSynthesizer)) {
        notes.push_back(
            speech->unavailableReason()
                ? "Speech: " + *speech->unavailableReason()
                : std::string("Speech: espeak-ng, played on the session's sound server"));
    }
    if (const auto defaults = std::dynamic_pointer_cast<FileUserDefaults>(platform.userDefaults)) {
        notes.push_back("Preferences: " + defaults->file().string());
    }
    return notes;
}

void holdSleepForRuns(const Platform& platform, const std::shared_ptr<OXEngine>& engine) {
    if (const auto power = std::dynamic_pointer_cast<LogindPowerEvents>(platform.powerEvents)) {
        power->setRunsPending([weak = std::weak_ptr<OXEngine>(engine)] {
            const auto alive = weak.lock();
            return alive && !alive->executor()->runningShortcutIDs().empty();
        });
    }
}

}  // namespace orvex
