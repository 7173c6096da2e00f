/*
 * Checks how the kind of session and its compositor are detected, and what each desktop service
 * then reports. Environment values and a scripted set of probe answers go into detectLinuxSession,
 * and the session it returns goes into connectLinuxPlatformIn, which yields a status for each
 * service. The tests compare mechanism, reason and remedy for each compositor. No real compositor
 * takes part, so services that were chosen correctly may still be expected to say that nothing
 * answers.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <set>

#include "base/LoopDriver.h"
#include "platform/InputSynthesizer.h"
#include "platform/linux/LinuxPlatform.h"
#include "platform/linux/LinuxSession.h"
#include "support/HeadlessEnvironment.h"
#include "support/TemporaryHome.h"

namespace orvex {
namespace {

using ::testing::HasSubstr;

// A machine whose answers the test decides: the sway sockets that answer GET_VERSION, those
// lying in the runtime folder, and the names owned on the session bus.
struct ScriptedMachine {
    // Maps a socket's path to the version it answers with. A path that is not in the map behaves
    // like a socket that nobody serves.
    std::map<std::string, std::string> swayVersions;
    std::vector<std::string> socketsInRuntimeFolder;
    std::set<std::string> ownedNames;

    // The returned functions keep a pointer to this object, so the machine has to outlive every
    // use of them.
    SessionProbes probes() const {
        // The order is fixed by SessionProbes: the version behind a socket, the sockets in a
        // folder, then whether a bus name is owned. The second ignores the folder it is asked
        // about, so a test lists full paths itself.
        return {[this](const std::string& socket) -> std::optional<std::string> {
                    const auto found = swayVersions.find(socket);
                    return found != swayVersions.end() ? std::optional(found->second)
                                                       : std::nullopt;
                },
                [this](const std::string&) { return socketsInRuntimeFolder; },
                [this](const std::string& name) { return ownedNames.contains(name); }};
    }
};

TEST(LinuxSessionTest, TheSessionComesFromItsTypeThenWaylandDisplayAndTheCompositorFromProbes) {
    struct Case {
        const char* name;
        // The values stand in this order: session type, WAYLAND_DISPLAY, DISPLAY, SWAYSOCK and the
        // runtime folder. An empty string means that the variable is not set.
        SessionVariables variables;
        ScriptedMachine machine;
        SessionKind kind;
        Compositor compositor;
        // Stays empty for a Wayland session even when DISPLAY has a value, so that nothing
        // connects to XWayland by mistake.
        std::string x11Display;
        std::string description;
    };
    // A type of x11 or wayland settles the kind. With an empty type WAYLAND_DISPLAY decides, and
    // with tty and no Wayland display a DISPLAY such as localhost:10.0 still makes an X11 session.
    // The compositor is then taken from what answers: a socket in SWAYSOCK or in the runtime
    // folder for sway, otherwise an owned bus name. A stale SWAYSOCK proves nothing, so the row
    // with /tmp/old-sway.sock ends as KWin.
    const Case cases[] = {
        {"an X11 session",
         {"x11", "", ":5", "", ""},
         {},
         SessionKind::x11,
         Compositor::none,
         ":5",
         "an X11 session on :5"},
        {"sway with XWayland: DISPLAY names XWayland, never an X11 session",
         {"wayland", "wayland-1", ":0", "/run/sway.sock", ""},
         {{{"/run/sway.sock", "1.7"}}, {}, {}},
         SessionKind::wayland,
         Compositor::sway,
         "",
         "a Wayland session of sway 1.7"},
        {"sway found in the runtime folder when SWAYSOCK was not passed on",
         {"", "wayland-1", "", "", "/run/user/1000"},
         {{{"/run/user/1000/sway-ipc.1000.42.sock", "1.7"}},
          {"/run/user/1000/sway-ipc.1000.42.sock"},
          {}},
         SessionKind::wayland,
         Compositor::sway,
         "",
         "a Wayland session of sway 1.7"},
        {"a SWAYSOCK that does not answer is not sway; KWin owns its name",
         {"wayland", "wayland-0", ":1", "/tmp/old-sway.sock", ""},
         {{}, {}, {"org.kde.KWin"}},
         SessionKind::wayland,
         Compositor::kwin,
         "",
         "a Wayland session of KDE Plasma (KWin)"},
        {"GNOME Shell owns its name",
         {"wayland", "wayland-0", ":0", "", ""},
         {{}, {}, {"org.gnome.Shell"}},
         SessionKind::wayland,
         Compositor::gnomeShell,
         "",
         "a Wayland session of GNOME Shell"},
        {"Mutter without the shell owns its display configuration name",
         {"wayland", "wayland-0", "", "", ""},
         {{}, {}, {"org.gnome.Mutter.DisplayConfig"}},
         SessionKind::wayland,
         Compositor::gnomeShell,
         "",
         "a Wayland session of GNOME Shell"},
        {"a compositor nothing identifies",
         {"", "wayland-0", "", "", ""},
         {},
         SessionKind::wayland,
         Compositor::unidentified,
         "",
         "a Wayland session of a compositor Orvex does not know"},
        {"XDG_SESSION_TYPE=x11 wins over a nested compositor's WAYLAND_DISPLAY",
         {"x11", "wayland-1", ":2", "", ""},
         {},
         SessionKind::x11,
         Compositor::none,
         ":2",
         "an X11 session on :2"},
        {"a terminal session with a forwarded X display",
         {"tty", "", "localhost:10.0", "", ""},
         {},
         SessionKind::x11,
         Compositor::none,
         "localhost:10.0",
         "an X11 session on localhost:10.0"},
        {"no session at all",
         {},
         {},
         SessionKind::none,
         Compositor::none,
         "",
         "no graphical session"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The machine belongs to the case and lives as long as the array, so the probes stay valid
        // throughout the call.
        const LinuxSession session = detectLinuxSession(c.variables, c.machine.probes());
        EXPECT_EQ(session.kind, c.kind);
        EXPECT_EQ(session.compositor, c.compositor);
        EXPECT_EQ(session.x11Display, c.x11Display);
        EXPECT_EQ(session.description(), c.description);
    }
}

// The desktop's services, connected in each session the machine could be in: none of X11's is
// used in a Wayland session even though DISPLAY names XWayland, and each says why and what the
// user can do.
class LinuxSessionServicesTest : public ::testing::Test {
  protected:
    // Runs before each test connects anything, so that variables inherited from the developer's
    // own desktop do not reach the services.
    void SetUp() override { testing::leaveEveryDesktopSession(home.root()); }

    // Goes through the same two steps as the detection test and then connects. Although named is
    // true, a Wayland session still connects when its services are down, and leaves each of them
    // to give its reason.
    ConnectedPlatform connect(const SessionVariables& variables, const ScriptedMachine& machine) {
        return connectLinuxPlatformIn(detectLinuxSession(variables, machine.probes()), loop,
                                      PlatformSettings{home.paths()}, /*named=*/true);
    }

    // Finds a status by name, so the tests do not depend on the order of the services. The
    // reference points into the given platform and is valid only as long as that is. An unknown
    // name throws, which fails the test at once where an empty status might have matched by
    // accident.
    static const ServiceStatus& status(const ConnectedPlatform& connected, std::string_view name) {
        for (const ServiceStatus& status : connected.services) {
            if (status.service == name) {
                return status;
            }
        }
        throw std::out_of_range("no service " + std::string(name));
    }

    testing::TemporaryHome home;
    // The loop refers to the clock and the driver to both, so they must be declared in this order;
    // they are then destroyed in reverse.
    ManualClock clock;
    RunLoop loop{clock};
    LoopDriver driver{loop, clock};
};

TEST_F(LinuxSessionServicesTest, AWaylandSessionUsesNoX11ServiceAndEachSaysWhyAndWhatToDo) {
    struct Case {
        const char* name;
        SessionVariables variables;
        ScriptedMachine machine;
        std::string session;
        // Also tells the checks below which compositor they are dealing with, so changing one of
        // these texts changes which branch runs.
        std::string tapMechanism;
        std::string hotkeys;  // why the keyboard tap is unavailable
        std::string fix;      // the X11 session the user can choose instead
    };
    // An X server that does not exist: in a Wayland session nothing may even try it.
    const std::string xwayland = ":9999";
    // sway answers the probe through the scripted machine, but no socket exists at that path.
    // Detection therefore succeeds while every later attempt to talk to sway fails, which is the
    // state these rows expect.
    const Case cases[] = {
        {"sway",
         {"wayland", "wayland-1", xwayland, "/run/sway.sock", ""},
         {{{"/run/sway.sock", "1.7"}}, {}, {}},
         "a Wayland session of sway 1.7",
         // Its bindings carry the hotkeys; this sway answered the probe and is gone since.
         "sway IPC bindings",
         "sway's IPC socket /run/sway.sock stopped answering",
         "log in to an X11 session"},
        {"GNOME",
         {"wayland", "wayland-0", xwayland, "", ""},
         {{}, {}, {"org.gnome.Shell"}},
         "a Wayland session of GNOME Shell",
         // Its custom keyboard shortcuts carry the hotkeys, when GSettings keeps them.
         "GNOME custom keyboard shortcuts (press only)",
         "",
         "choose \"GNOME on Xorg\" at the login screen"},
        {"KDE Plasma",
         {"wayland", "wayland-0", xwayland, "", ""},
         {{}, {}, {"org.kde.KWin"}},
         "a Wayland session of KDE Plasma (KWin)",
         // Its global shortcut service carries the hotkeys; no KWin runs here.
         "KDE global shortcuts (kglobalaccel)",
         "org.kde.kglobalaccel",
         "choose \"Plasma (X11)\" at the login screen"},
        {"an unknown compositor",
         {"", "wayland-0", xwayland, "", ""},
         {},
         "a Wayland session of a compositor Orvex does not know",
         "none",
         "this compositor offers no hotkey service Orvex knows",
         "log in to an X11 session"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ConnectedPlatform connected = connect(c.variables, c.machine);
        EXPECT_EQ(connected.session, c.session);
        EXPECT_TRUE(connected.platform.isComplete());

        const ServiceStatus& tap = status(connected, "keyboard tap");
        EXPECT_EQ(tap.mechanism, c.tapMechanism);
        // The empty text in the GNOME row matches any reason, including none at all, because
        // whether the shortcuts work there depends on the machine that runs the test.
        EXPECT_THAT(tap.unavailableReason.value_or(""), HasSubstr(c.hotkeys));
        // Only the unknown compositor has no mechanism for hotkeys, so only there is the remedy
        // fixed word for word: "log in to an X11 session to use hotkeys".
        if (c.tapMechanism == "none") {
            EXPECT_EQ(tap.remedy, c.fix + " to use hotkeys");
        }
        // The mechanism that each service names when nothing of the compositor's own replaces X11.
        // The loop further down goes through these services one by one.
        const std::map<std::string, std::string> x11Mechanisms = {{"input", "XTest"},
                                                                  {"pasteboard", "X11 CLIPBOARD"},
                                                                  {"workspace", "EWMH"},
                                                                  {"windows", "EWMH"},
                                                                  {"screen capture", "XShm"}};
        // KWin's fake input carries the input there, data-control the clipboard, its script the
        // applications and windows, and its screenshot service the screen's pixels.
        const bool kde = c.tapMechanism.starts_with("KDE");
        // Comparing two truth values checks both directions: KDE must use this mechanism, and no
        // other session may claim it.
        EXPECT_EQ(kde, status(connected, "input").mechanism == "KWin fake input");
        EXPECT_EQ(kde, status(connected, "windows").mechanism == "KWin script over D-Bus");
        EXPECT_EQ(kde, status(connected, "screen capture").mechanism == "KWin ScreenShot2");
        EXPECT_EQ(kde, status(connected, "pasteboard").mechanism == "Wayland data-control");
        // GNOME's status names what GNOME offers for each, and why Orvex does without it.
        const std::map<std::string, std::pair<std::string, std::string>> gnomeGaps = {
            {"pasteboard", {"X11 CLIPBOARD", "no clipboard protocol"}},
            {"windows", {"none", "without a Shell extension"}}};
        const bool gnome = c.tapMechanism.starts_with("GNOME");
        // KWin's own mechanisms carry every one of the X11 services' jobs there.
        // Mutter's remote desktop service carries the input there; no Mutter runs here.
        EXPECT_EQ(gnome, status(connected, "input").mechanism == "Mutter remote desktop");
        // For KDE the map is empty and the body does not run, since its mechanisms were checked
        // above. The expression makes a temporary map, which the range-based loop keeps alive
        // until it ends.
        for (const auto& [service, mechanism] : kde ? decltype(x11Mechanisms){} : x11Mechanisms) {
            SCOPED_TRACE(service);
            const ServiceStatus& x11 = status(connected, service);
            // The three GNOME branches for input, screen capture and workspace must come before
            // the general one. They have no entry in gnomeGaps, so its at() would throw for them.
            if (gnome && service == "input") {
                EXPECT_THAT(x11.unavailableReason.value_or(""),
                            HasSubstr("org.gnome.Mutter.RemoteDesktop"));
                continue;
            }
            // The Screenshot portal, and the toolkits that tell the accessibility bus which window
            // is active, answer on the session bus; none runs here.
            if (gnome && service == "screen capture") {
                EXPECT_EQ(x11.mechanism, "Screenshot portal");
                EXPECT_THAT(x11.unavailableReason.value_or(""), HasSubstr("org.freedesktop.portal.Desktop"));
                EXPECT_THAT(x11.remedy.value_or(""), HasSubstr("xdg-desktop-portal-gnome"));
                continue;
            }
            // The reason is only required to exist, while the remedy must name the accessibility
            // bus, since that is what the user can act on.
            if (gnome && service == "workspace") {
                EXPECT_EQ(x11.mechanism, "AT-SPI window activation");
                EXPECT_TRUE(x11.unavailableReason);
                EXPECT_THAT(x11.remedy.value_or(""), HasSubstr("accessibility bus"));
                continue;
            }
            // Only pasteboard and windows get this far. For pasteboard the mechanism must be X11
            // CLIPBOARD, the reason must mention that there is no clipboard protocol, and the
            // remedy must begin with the advice to choose GNOME on Xorg.
            if (gnome) {
                EXPECT_EQ(x11.mechanism, gnomeGaps.at(service).first);
                EXPECT_THAT(x11.unavailableReason.value_or(""),
                            HasSubstr(gnomeGaps.at(service).second));
                EXPECT_THAT(x11.remedy.value_or(""), ::testing::StartsWith(c.fix + " to "));
                continue;
            }
            if (c.tapMechanism == "sway IPC bindings") {
                // sway's own mechanisms carry them, and say why they are down: this sway is gone
                // since the probe, and its Wayland display does not answer.
                const std::map<std::string, std::string> swayMechanisms = {
                    {"input", "wlroots virtual keyboard and pointer"},
                    {"pasteboard", "wlroots data control"},
                    {"workspace", "sway IPC tree and window events"},
                    {"windows", "sway IPC tree and window events"},
                    {"screen capture", "wlroots screen copy"}};
                EXPECT_EQ(x11.mechanism, swayMechanisms.at(service));
                // The two services that use sway's IPC repeat the reason of the hotkeys, a socket
                // that stopped answering. The three that speak Wayland protocols fail at the
                // display instead, and name the wayland-1 given in the case.
                EXPECT_THAT(x11.unavailableReason.value_or(""),
                            x11.mechanism == "sway IPC tree and window events"
                                ? HasSubstr(c.hotkeys)
                                : HasSubstr("no Wayland compositor answers at wayland-1"));
                // These mechanisms are the right ones for sway and merely down, so the user is not
                // told to change to an X11 session.
                EXPECT_FALSE(x11.remedy);
                continue;
            }
            // Only the unknown compositor is left here. Each service keeps its X11 mechanism, is
            // refused because it would reach no more than XWayland, and advises logging in to an
            // X11 session.
            EXPECT_EQ(x11.mechanism, mechanism);
            EXPECT_THAT(x11.unavailableReason.value_or(""), HasSubstr("XWayland"));
            EXPECT_THAT(x11.remedy.value_or(""), ::testing::StartsWith(c.fix + " to "));
        }
        // GTK's windows open on XWayland, which works for them.
        EXPECT_EQ(status(connected, "alerts").mechanism, "GTK 3 through XWayland");
        // The same XWayland display that rules out the services above is good enough here, so
        // alerts must count as available.
        EXPECT_FALSE(status(connected, "alerts").unavailableReason);
        // A status alone would not prove that the service refuses to work, so typing is tried as
        // well. It must throw, and the error must give the reason that fits the session.
        try {
            connected.platform.inputSynthesizer->typeText("hi");
            ADD_FAILURE() << "typed through X11 in a Wayland session";
        } catch (const std::exception& error) {
            // sway and KDE fail at the missing Wayland display, and GNOME at Mutter's service. For
            // the unknown compositor the text includes the session's description, so it ends in "a
            // Wayland session of a compositor Orvex does not know".
            EXPECT_THAT(error.what(),
                        c.tapMechanism == "sway IPC bindings" || kde
                            ? HasSubstr("no Wayland compositor answers")
                        : gnome ? HasSubstr("Mutter's remote desktop service")
                                : HasSubstr("X11 reaches only XWayland windows in " + c.session));
        }
    }
}

// The empty third value means that DISPLAY is not set. Alerts and panels, which the test above
// expects to work through XWayland, must now be unavailable and say how to enable it.
TEST_F(LinuxSessionServicesTest, WithoutXWaylandTheWindowsSayWhatTheCompositorNeeds) {
    const ConnectedPlatform connected =
        connect({"wayland", "wayland-1", "", "", ""}, ScriptedMachine{});
    for (const char* service : {"alerts", "panels"}) {
        SCOPED_TRACE(service);
        EXPECT_THAT(status(connected, service).unavailableReason.value_or(""),
                    HasSubstr("need XWayland"));
        EXPECT_THAT(status(connected, service).remedy.value_or(""), HasSubstr("xwayland enable"));
    }
    // The accessibility tree needs no display, only its bus.
    EXPECT_EQ(status(connected, "accessibility").mechanism, "AT-SPI");
}

TEST_F(LinuxSessionServicesTest, WithoutAnySessionTheDesktopServicesSayHowToPassTheSessionOn) {
    // The temporary machine lives until the end of this whole statement, which covers the
    // detection that calls its probes. Keeping the probes in a variable of their own would leave
    // them pointing at a destroyed machine.
    const ConnectedPlatform connected = connectLinuxPlatformIn(
        detectLinuxSession({}, ScriptedMachine{}.probes()), loop, PlatformSettings{home.paths()},
        /*named=*/false);
    EXPECT_EQ(connected.session, "no graphical session");
    const ServiceStatus& tap = status(connected, "keyboard tap");
    EXPECT_EQ(tap.unavailableReason, "no X display (DISPLAY is not set)");
    // The remedy is to pass the session's variables on to the service, since a desktop may be
    // running that this process was not told about.
    EXPECT_THAT(tap.remedy.value_or(""), HasSubstr("import-environment"));
    // Secrets must not carry that advice, so the remedy is not simply attached to every service.
    EXPECT_FALSE(status(connected, "secrets").remedy);
}

}  // namespace
}  // namespace orvex
