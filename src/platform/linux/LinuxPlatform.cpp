#include "platform/linux/LinuxPlatform.h"

#include <cstdlib>

#include "platform/SecretStore.h"
#include "platform/linux/FileUserDefaults.h"
#include "platform/linux/LinuxClockEvents.h"
#include "platform/linux/LinuxCloudContainer.h"
#include "platform/linux/SecretServiceStore.h"
#include "platform/linux/dbus/LogindPowerEvents.h"
#include "platform/linux/journal/DaemonLogFileStore.h"
#include "platform/linux/journal/JournalLogStore.h"
#include "platform/linux/netlink/NetlinkNetworkEvents.h"
#include "platform/linux/speech/EspeakSpeechSynthesizer.h"
#include "platform/linux/speech/PocketsphinxRecognizer.h"
#include "platform/linux/x11/X11KeyboardTap.h"
#include "platform/linux/x11/X11Services.h"
#include "platform/unavailable/UnavailableServices.h"

namespace orvex {
namespace {

// Why the X11 services cannot come up, or nothing when a display is there to drive.
std::optional<std::string> displayProblem() {
    const char* display = std::getenv("DISPLAY");
    if (display == nullptr || *display == '\0') {
        return "no X display (DISPLAY is not set)";
    }
    return std::nullopt;
}

const std::string kNotBuilt = "not built into this version of the Linux backend";

}  // namespace

ConnectedPlatform connectLinuxPlatform(RunLoop& loop, const PlatformSettings& settings,
                                       bool named) {
    const std::optional<std::string> noDisplay = displayProblem();
    if (named && noDisplay) {
        throw PlatformUnavailableError("the linux desktop cannot start: " + *noDisplay);
    }
    ConnectedPlatform connected;
    Platform& platform = connected.platform;
    platform.backendName = "linux";
    auto& services = connected.services;

    // The files of the user and the clock of the machine need no desktop.
    platform.secretStore = makeSecretStore(settings.paths);
    services.push_back({"secrets", platform.secretStore->backendName()});
    platform.cloudContainer =
        std::make_shared<LinuxCloudContainer>(settings.paths.cloudDirectory(), loop);
    services.push_back({"synced folder", "inotify"});
    auto clock = LinuxClockEvents::create(loop);
    platform.clockEvents = clock;
    services.push_back({"clock", "timerfd and inotify", clock->unavailableReason()});

    // The display's services. The keyboard tap, input synthesis (XTest) and the clipboard speak
    // X11 already; applications, windows and screens wait for their backends.
    std::optional<std::string> x11Problem = noDisplay;
    x11::X11Services x11;
    if (!noDisplay) {
        x11 = x11::connectX11Services();
        if (!x11.inputSynthesizer && !x11.pasteboard) {
            x11Problem = x11.unavailableReason.value_or("the X server does not answer");
            if (named) {
                throw PlatformUnavailableError("the linux desktop cannot start: " + *x11Problem);
            }
        }
    }
    const std::string x11Missing =
        x11Problem.value_or(x11.unavailableReason.value_or("the X server lacks an extension"));
    if (x11.inputSynthesizer) {
        platform.inputSynthesizer = x11.inputSynthesizer;
        services.push_back({"input", "XTest"});
    } else {
        platform.inputSynthesizer = unavailableInputSynthesizer(x11Missing);
        services.push_back({"input", "XTest", x11Missing});
    }
    if (x11.pasteboard) {
        platform.pasteboard = x11.pasteboard;
        services.push_back({"pasteboard", "X11 CLIPBOARD"});
    } else {
        platform.pasteboard = unavailablePasteboard(x11Missing);
        services.push_back({"pasteboard", "X11 CLIPBOARD", x11Missing});
    }
    if (auto tap =
            x11Problem ? nullptr : x11::X11KeyboardTap::connect(loop, x11.display, x11.sentKeys)) {
        platform.keyboardTap = tap;
        services.push_back({"keyboard tap", "X11 grabs and XInput2"});
    } else {
        const std::string tapMissing = x11Problem.value_or("the X server lacks XInput 2.2");
        platform.keyboardTap = unavailableKeyboardTap(tapMissing);
        services.push_back({"keyboard tap", "X11 grabs and XInput2", tapMissing});
    }
    const std::string notBuilt = x11Problem.value_or("X11 " + kNotBuilt);
    platform.workspace = unavailableWorkspace(notBuilt);
    platform.windowServer = unavailableWindowServer(notBuilt);
    platform.screenCapture = unavailableScreenCapture(notBuilt);
    for (const char* service : {"workspace", "windows", "screen capture"}) {
        services.push_back({service, "X11", notBuilt});
    }

    // The session's services, each over its own mechanism.
    const std::string accessibility = noDisplay.value_or("AT-SPI " + kNotBuilt);
    platform.accessibility = unavailableAccessibility(accessibility);
    services.push_back({"accessibility", "AT-SPI", accessibility});
    const std::string ui = noDisplay.value_or("GTK " + kNotBuilt);
    platform.alertPresenter = unavailableAlertPresenter(ui, loop);
    platform.panelHost = unavailablePanelHost(ui);
    services.push_back({"alerts", "GTK", ui});
    services.push_back({"panels", "GTK", ui});
    // The machine's services that need no display: sleep and power-off from logind, network
    // changes from the kernel, speech, the journal, the preferences file.
    auto power = LogindPowerEvents::create(loop);
    platform.powerEvents = power;
    services.push_back({"power events", "logind", power->unavailableReason()});
    auto network = NetlinkNetworkEvents::create(loop);
    platform.networkEvents = network;
    services.push_back({"network events", "rtnetlink", network->unavailableReason()});
    auto speech = EspeakSpeechSynthesizer::create(loop);
    platform.speechSynthesizer = speech;
    services.push_back({"speech", "espeak-ng", speech->unavailableReason()});
    platform.speechRecognizer = PocketsphinxRecognizer::create(loop);
    services.push_back({"speech recognition", "pocketsphinx"});
    platform.logStore = std::make_shared<FallbackLogStore>(
        std::make_shared<JournalLogStore>(),
        std::make_shared<DaemonLogFileStore>(settings.paths.logsFolder()));
    services.push_back({"system log", "journal, else the daemon's log files"});
    platform.scriptRunner = unavailableScriptRunner("scripts " + kNotBuilt);
    services.push_back({"scripts", "interpreters", "scripts " + kNotBuilt});
    platform.userDefaults = std::make_shared<FileUserDefaults>(settings.paths.userDefaultsFile());
    services.push_back({"preferences", settings.paths.userDefaultsFile().string()});
    return connected;
}

}  // namespace orvex
