#include "platform/linux/LinuxPlatform.h"

#include "platform/SecretStore.h"
#include "platform/linux/FileUserDefaults.h"
#include "platform/linux/LinuxClockEvents.h"
#include "platform/linux/LinuxCloudContainer.h"
#include "platform/linux/LinuxDisplay.h"
#include "platform/linux/LinuxSession.h"
#include "platform/linux/SecretServiceStore.h"
#include "platform/linux/SessionRefusals.h"
#include "platform/linux/atspi/AtspiAccessibility.h"
#include "platform/linux/dbus/DBusNotifier.h"
#include "platform/linux/dbus/FreedesktopFileManager.h"
#include "platform/linux/dbus/LogindPowerEvents.h"
#include "platform/linux/dbus/LogindSessionControl.h"
#include "platform/linux/dbus/NetworkManagerControl.h"
#include "platform/linux/glib/GlibLoopThread.h"
#include "platform/linux/gnome/GnomeServices.h"
#include "platform/linux/gtk/GtkAlertPresenter.h"
#include "platform/linux/gtk/GtkPanelHost.h"
#include "platform/linux/journal/DaemonLogFileStore.h"
#include "platform/linux/journal/JournalLogStore.h"
#include "platform/linux/kde/KdeServices.h"
#include "platform/linux/netlink/NetlinkNetworkEvents.h"
#include "platform/linux/print/CupsPrintService.h"
#include "platform/linux/sound/CanberraSoundPlayer.h"
#include "platform/linux/sound/PulseSoundOutput.h"
#include "platform/linux/speech/EspeakSpeechSynthesizer.h"
#include "platform/linux/speech/PocketsphinxRecognizer.h"
#include "platform/linux/sway/SwayKeyboardTap.h"
#include "platform/linux/sway/SwayWindowServer.h"
#include "platform/linux/sway/SwayWorkspace.h"
#include "platform/linux/sway/WlrScreenCapture.h"
#include "platform/linux/sway/WlrVirtualInput.h"
#include "platform/linux/wayland/WlrDataControlPasteboard.h"
#include "platform/linux/x11/X11Desktop.h"
#include "platform/linux/x11/X11KeyboardTap.h"
#include "platform/linux/x11/X11Services.h"
#include "platform/unavailable/UnavailableServices.h"

namespace orvex {
namespace {

const std::string kNotBuilt = "not built into this version of the Linux backend";
const std::string kSwayBindings = "sway IPC bindings";
const std::string kSwayTree = "sway IPC tree and window events";
const std::string kVirtualInput = "wlroots virtual keyboard and pointer";
const std::string kDataControl = "wlroots data control";
const std::string kScreenCopy = "wlroots screen copy";

// Each desktop service says, in the session's own terms, why it cannot work there and what the
// user can do; the stand-ins keep the general reason their errors carry.
void explainForSession(const LinuxSession& session, const std::optional<std::string>& noDisplay,
                       std::vector<ServiceStatus>& services) {
    for (ServiceStatus& status : services) {
        if (auto refusal = waylandRefusal(session, status.service)) {
            status.mechanism = refusal->mechanism;
            status.unavailableReason = refusal->reason;
            status.remedy = refusal->remedy;
        } else if (noDisplay && status.unavailableReason == noDisplay) {
            status.remedy = noSessionRemedy();
        }
    }
}

}  // namespace

ConnectedPlatform connectLinuxPlatform(RunLoop& loop, const PlatformSettings& settings,
                                       bool named) {
    return connectLinuxPlatformIn(
        detectLinuxSession(SessionVariables::fromEnvironment(), SessionProbes::machine()), loop,
        settings, named);
}

ConnectedPlatform connectLinuxPlatformIn(const LinuxSession& session, RunLoop& loop,
                                         const PlatformSettings& settings, bool named) {
    const std::optional<std::string> noDisplay =
        session.kind == SessionKind::none ||
                (session.kind == SessionKind::x11 && session.x11Display.empty())
            ? std::optional<std::string>("no X display (DISPLAY is not set)")
            : std::nullopt;
    if (named && noDisplay) {
        throw PlatformUnavailableError("the linux desktop cannot start: " + *noDisplay);
    }
    ConnectedPlatform connected;
    Platform& platform = connected.platform;
    platform.backendName = "linux";
    connected.session = session.description();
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

    // The display's services: the keyboard tap, input synthesis (XTest) and the clipboard, then
    // applications, windows and screen pixels.
    // In a Wayland session X11 reaches only XWayland's windows: grabs, XTest and EWMH stay
    // unused there even though $DISPLAY names XWayland.
    std::optional<std::string> x11Problem =
        session.kind == SessionKind::wayland
            ? std::optional<std::string>("X11 reaches only XWayland windows in " +
                                         session.description())
            : noDisplay;
    x11::X11Services x11;
    if (!x11Problem) {
        x11 = x11::connectX11Services(session.x11Display.c_str());
        if (!x11.serverAnswered && !named) {
            // $DISPLAY names a session whose server is not up yet (a daemon started with the
            // session, ahead of it): the keyboard, input and clipboard take it up when it answers.
            x11 = x11::awaitX11Services(x11.display);
        } else if (!x11.inputSynthesizer && !x11.pasteboard) {
            x11Problem = x11.unavailableReason.value_or("the X server does not answer");
            if (named) {
                throw PlatformUnavailableError("the linux desktop cannot start: " + *x11Problem);
            }
        }
    }
    const std::string x11Missing =
        x11Problem.value_or(x11.unavailableReason.value_or("the X server lacks an extension"));
    if (session.compositor == Compositor::sway) {
        std::string why;
        if (auto input =
                sway::WlrVirtualInput::connect(session.waylandDisplay, session.swaySocket, why)) {
            platform.inputSynthesizer = input;
            services.push_back({"input", kVirtualInput});
        } else {
            platform.inputSynthesizer = unavailableInputSynthesizer(why);
            services.push_back({"input", kVirtualInput, why});
        }
    } else if (x11.inputSynthesizer) {
        platform.inputSynthesizer = x11.inputSynthesizer;
        services.push_back({"input", "XTest", std::nullopt, x11.waitingReason});
    } else if (session.compositor == Compositor::kwin) {
        auto input = kde::connectKdeInput(session.waylandDisplay);
        platform.inputSynthesizer = input.service;
        services.push_back(input.status);
    } else if (session.compositor == Compositor::gnomeShell) {
        auto input = gnome::connectGnomeInput();
        platform.inputSynthesizer = input.service;
        services.push_back(input.status);
    } else {
        platform.inputSynthesizer = unavailableInputSynthesizer(x11Missing);
        services.push_back({"input", "XTest", x11Missing});
    }
    if (session.compositor == Compositor::sway) {
        std::string why;
        if (auto pasteboard =
                wayland::WlrDataControlPasteboard::connect(session.waylandDisplay, why)) {
            platform.pasteboard = pasteboard;
            services.push_back({"pasteboard", kDataControl});
        } else {
            platform.pasteboard = unavailablePasteboard(why);
            services.push_back({"pasteboard", kDataControl, why});
        }
    } else if (x11.pasteboard) {
        platform.pasteboard = x11.pasteboard;
        services.push_back({"pasteboard", "X11 CLIPBOARD", std::nullopt, x11.waitingReason});
    } else if (session.compositor == Compositor::kwin) {
        auto clipboard = kde::connectKdeClipboard(session.waylandDisplay);
        platform.pasteboard = clipboard.service;
        services.push_back(clipboard.status);
    } else {
        platform.pasteboard = unavailablePasteboard(x11Missing);
        services.push_back({"pasteboard", "X11 CLIPBOARD", x11Missing});
    }
    if (session.compositor == Compositor::sway) {
        if (auto tap = sway::SwayKeyboardTap::connect(loop, session.swaySocket)) {
            platform.keyboardTap = tap;
            services.push_back({"keyboard tap", kSwayBindings});
        } else {
            const std::string missing =
                "sway's IPC socket " + session.swaySocket + " stopped answering";
            platform.keyboardTap = unavailableKeyboardTap(missing);
            services.push_back({"keyboard tap", kSwayBindings, missing});
        }
    } else if (session.compositor == Compositor::kwin) {
        auto tap = kde::connectKdeKeyboardTap(loop);
        platform.keyboardTap = tap.service;
        services.push_back(tap.status);
    } else if (session.compositor == Compositor::gnomeShell) {
        auto tap = gnome::connectGnomeKeyboardTap(loop, settings.paths);
        platform.keyboardTap = tap.service;
        services.push_back(tap.status);
    } else if (x11.waitingReason) {
        platform.keyboardTap = x11::X11KeyboardTap::awaitServer(loop, x11.display, x11.sentKeys);
        services.push_back(
            {"keyboard tap", "X11 grabs and XInput2", std::nullopt, x11.waitingReason});
    } else if (auto tap = x11Problem
                              ? nullptr
                              : x11::X11KeyboardTap::connect(loop, x11.display, x11.sentKeys)) {
        platform.keyboardTap = tap;
        services.push_back({"keyboard tap", "X11 grabs and XInput2"});
    } else {
        const std::string tapMissing = x11Problem.value_or("the X server lacks XInput 2.2");
        platform.keyboardTap = unavailableKeyboardTap(tapMissing);
        services.push_back({"keyboard tap", "X11 grabs and XInput2", tapMissing});
    }
    // GTK and the accessibility client share the one thread that runs GLib's default context; it
    // starts on their first use.
    auto glibThread = std::make_shared<GlibLoopThread>();
    // Applications, windows and screen pixels, each on a connection of its own.
    x11::X11Desktop desktop;
    if (x11.waitingReason) {
        // These read the session as it was when they connected, and are not taken up later.
        x11Problem = "the X server at " + x11.display + " did not answer at start";
    } else if (!x11Problem) {
        desktop = x11::connectX11Desktop(loop, x11.display.c_str());
    }
    const std::string noDesktop = x11Problem.value_or(desktop.unavailableReason.value_or(""));
    if (session.compositor == Compositor::sway) {
        // sway's tree carries applications and windows, wlroots' screen copy the pixels.
        auto workspace = sway::SwayWorkspace::connect(loop, session.swaySocket);
        const std::optional<std::string> missing =
            workspace ? std::nullopt
                      : std::optional<std::string>("sway's IPC socket " + session.swaySocket +
                                                   " stopped answering");
        platform.workspace = workspace ? workspace : unavailableWorkspace(*missing);
        platform.windowServer =
            workspace ? std::make_shared<sway::SwayWindowServer>(
                            session.swaySocket,
                            [weak = std::weak_ptr(workspace)](int32_t pid) {
                                auto workspace = weak.lock();
                                return workspace ? workspace->applicationName(pid) : std::nullopt;
                            })
                      : unavailableWindowServer(*missing);
        services.push_back({"workspace", kSwayTree, missing});
        services.push_back({"windows", kSwayTree, missing});
        std::string why;
        if (auto capture =
                sway::WlrScreenCapture::connect(session.waylandDisplay, session.swaySocket, why)) {
            platform.screenCapture = capture;
            services.push_back({"screen capture", kScreenCopy});
        } else {
            platform.screenCapture = unavailableScreenCapture(why);
            services.push_back({"screen capture", kScreenCopy, why});
        }
    } else if (desktop.workspace) {
        platform.workspace = desktop.workspace;
        platform.windowServer = desktop.windowServer;
        platform.screenCapture = desktop.screenCapture;
        services.push_back({"workspace", "X11 " + desktop.workspaceMechanism});
        services.push_back({"windows", "X11 " + desktop.windowsMechanism});
        services.push_back({"screen capture", "X11 " + desktop.captureMechanism});
    } else {
        platform.workspace = unavailableWorkspace(noDesktop);
        platform.windowServer = unavailableWindowServer(noDesktop);
        platform.screenCapture = unavailableScreenCapture(noDesktop);
        for (const char* service : {"workspace", "windows", "screen capture"}) {
            services.push_back({service, "X11", noDesktop});
        }
    }
    if (session.compositor == Compositor::gnomeShell) {
        // GNOME Shell captures the screen for other programs through its portal alone.
        auto capture = gnome::connectGnomeScreenCapture();
        platform.screenCapture = capture.service;
        // GNOME Shell tells nothing of the front window; the toolkits tell the accessibility bus.
        auto workspace = gnome::connectGnomeWorkspace(loop, glibThread);
        platform.workspace = workspace.service;
        for (ServiceStatus& status : services) {
            if (status.service == "screen capture") {
                status = capture.status;
            } else if (status.service == "workspace") {
                status = workspace.status;
            }
        }
    }
    if (session.compositor == Compositor::kwin) {
        // KWin's script tells the applications and windows that EWMH cannot see.
        auto kde = kde::connectKdeWindows(loop);
        platform.workspace = kde.workspace.service;
        platform.windowServer = kde.windows.service;
        for (ServiceStatus& status : services) {
            if (status.service == "workspace") {
                status = kde.workspace.status;
            } else if (status.service == "windows") {
                status = kde.windows.status;
            }
        }
        auto capture = kde::connectKdeScreenCapture(kde.windows.service);
        platform.screenCapture = capture.service;
        for (ServiceStatus& status : services) {
            if (status.service == "screen capture") {
                status = capture.status;
            }
        }
    }

    // The session's services, each over its own mechanism. GTK and the accessibility client share
    // the one thread that runs GLib's default context; it starts on their first use.
    if (noDisplay) {
        platform.accessibility = unavailableAccessibility(*noDisplay);
        platform.alertPresenter = unavailableAlertPresenter(*noDisplay, loop);
        platform.panelHost = unavailablePanelHost(*noDisplay);
        services.push_back({"accessibility", "AT-SPI", *noDisplay});
        services.push_back({"alerts", "GTK", *noDisplay});
        services.push_back({"panels", "GTK", *noDisplay});
    } else {
        // Not trusted until the bus answers; the service asks again on each check until it does.
        platform.accessibility = std::make_shared<AtspiAccessibility>(glibThread);
        services.push_back({"accessibility", "AT-SPI", accessibilityBusProblem()});
        if (const auto refusal = windowsRefusal(session)) {
            platform.alertPresenter = unavailableAlertPresenter(refusal->reason, loop);
            platform.panelHost = unavailablePanelHost(refusal->reason);
            for (const char* service : {"alerts", "panels"}) {
                services.push_back(
                    {service, refusal->mechanism, refusal->reason, std::nullopt, refusal->remedy});
            }
        } else {
            platform.alertPresenter = std::make_shared<GtkAlertPresenter>(loop, glibThread);
            platform.panelHost = std::make_shared<GtkPanelHost>(loop, glibThread);
            const std::string gtk =
                session.kind == SessionKind::wayland ? "GTK 3 through XWayland" : "GTK 3";
            services.push_back({"alerts", gtk});
            services.push_back({"panels", gtk});
        }
    }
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
    platform.notifier = std::make_shared<DBusNotifier>();
    services.push_back({"notifications", "org.freedesktop.Notifications"});
    auto sounds = CanberraSoundPlayer::create();
    platform.soundPlayer = sounds;
    services.push_back({"sounds", "libcanberra", sounds->unavailableReason()});
    platform.sessionControl = std::make_shared<LogindSessionControl>();
    services.push_back({"session control", "logind"});
    // Volume, printing, Wi-Fi and the file manager ask their services on each request, so a
    // service that starts later is found then.
    platform.fileManager = std::make_shared<FreedesktopFileManager>();
    services.push_back({"file manager", "org.freedesktop.FileManager1, else the default handler"});
    platform.soundOutput = std::make_shared<PulseSoundOutput>();
    services.push_back({"volume", "PulseAudio or PipeWire (libpulse)"});
    platform.printService = std::make_shared<CupsPrintService>();
    services.push_back({"printing", "CUPS"});
    platform.networkControl = std::make_shared<NetworkManagerControl>();
    services.push_back({"network control", "NetworkManager"});
    explainForSession(session, noDisplay, services);
    return connected;
}

}  // namespace orvex
