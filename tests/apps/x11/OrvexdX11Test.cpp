// orvexd on a real X server, chosen by default because $DISPLAY names one: the first log line
// names each service's mechanism, a hotkey fires, the daemon outlives its X server and takes up a
// new one on the same display, and one started before its server takes the server up once it
// answers.
#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "apps/ChordDocument.h"
#include "base/AtomicFile.h"
#include "support/OrvexCommand.h"
#include "support/PipedProcess.h"
#include "support/TemporaryHome.h"
#include "support/XvfbServer.h"
// Xlib last: its macros would break GoogleTest's templates.
// clang-format off
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
// clang-format on

namespace orvex {
namespace {

using testing::environmentFor;
using testing::PipedProcess;
using testing::TemporaryHome;
using testing::XvfbServer;

using testing::kChordDocument;

// Presses Control+Alt+K on `display` as a user would, through XTest.
void pressChord(const std::string& display) {
    Display* user = XOpenDisplay(display.c_str());
    ASSERT_NE(user, nullptr);
    const KeySym syms[] = {XK_Control_L, XK_Alt_L, XK_k};
    for (KeySym sym : syms) {
        XTestFakeKeyEvent(user, XKeysymToKeycode(user, sym), True, CurrentTime);
    }
    for (int i = 2; i >= 0; --i) {
        XTestFakeKeyEvent(user, XKeysymToKeycode(user, syms[i]), False, CurrentTime);
    }
    XSync(user, False);
    XCloseDisplay(user);
}

// The environment of a daemon on `display` whose data home, in `home`, holds `document`.
std::map<std::string, std::string> daemonEnvironment(const TemporaryHome& home,
                                                     const char* document,
                                                     const std::string& display) {
    std::filesystem::create_directories(home / "data" / "Orvex2");
    writeFileAtomically(home / "data" / "Orvex2" / "DataStore.json", document);
    auto environment = environmentFor(home);
    environment["DISPLAY"] = display;
    return environment;
}

TEST(OrvexdX11Test, RunsOnTheDisplayByDefaultAndOutlivesItsXServer) {
    if (!XvfbServer::isInstalled()) {
        GTEST_SKIP() << "Xvfb is not installed (scripts/install-deps.sh installs it)";
    }
    auto server = std::make_unique<XvfbServer>();
    TemporaryHome home;
    auto environment = daemonEnvironment(home, kChordDocument, server->display());
    PipedProcess daemon(ORVEXD_PATH, {}, environment);

    const auto first = daemon.readStderrLine();
    ASSERT_TRUE(first);
    EXPECT_NE(first->find("Running on the linux desktop: "), std::string::npos) << *first;
    EXPECT_NE(first->find("keyboard tap (X11 grabs and XInput2),"), std::string::npos) << *first;
    EXPECT_NE(first->find("input (XTest),"), std::string::npos) << *first;
    ASSERT_TRUE(daemon.waitForStderrContaining("[Activity] Engine: Started"));
    pressChord(server->display());
    ASSERT_TRUE(daemon.waitForStderrContaining("[Activity] Chord: Triggered"));

    const auto status = [&home] { return testing::runCommand(ORVEX_PATH, home, {"status"}); };
    const testing::CommandResult up = status();
    EXPECT_NE(up.out.find("\nEngine: running\nHotkeys: active\nPlatform: Running on the linux "
                          "desktop\n"),
              std::string::npos)
        << up.out;
    EXPECT_NE(up.out.find("\n  keyboard tap "), std::string::npos) << up.out;
    EXPECT_NE(up.out.find(" X11 grabs and XInput2 "), std::string::npos) << up.out;

    const int number = server->displayNumber();
    server->kill();
    ASSERT_TRUE(
        daemon.waitForStderrContaining("[Activity] Engine: Hotkeys are off: the X server at " +
                                       environment["DISPLAY"] + " went away"));
    // The engine still runs, but no hotkey can fire, and the status says so.
    const testing::CommandResult gone = status();
    EXPECT_NE(gone.out.find("\nEngine: running\nHotkeys: off: the X server at " +
                            environment["DISPLAY"] + " went away; trying again every 3 seconds\n"),
              std::string::npos)
        << gone.out;
    server = std::make_unique<XvfbServer>(number);
    // The daemon tries again every 3 seconds of its own clock.
    ASSERT_TRUE(
        daemon.waitForStderrContaining("hotkeys are active again", std::chrono::seconds(20)));
    EXPECT_NE(status().out.find("\nHotkeys: active\n"), std::string::npos);
    pressChord(server->display());
    ASSERT_TRUE(daemon.waitForStderrContaining("[Activity] Chord: Triggered"));
    // The run the chord started may still be ending on a worker as the daemon stops; it has to
    // be done before the loop goes, and the daemon ends cleanly.
    daemon.sendSignal(SIGTERM);
    EXPECT_EQ(daemon.wait(), 0);
}

// A palette shown at start ("Tools", with one button).
constexpr const char* kPaletteDocument = R"({
  "shortcuts": [{"id": 1, "name": "Tidy"}],
  "palettes": [{"id": 1, "name": "Tools", "showOnActivate": true,
                "items": [{"kind": 1, "targetID": 1}]}],
  "nextIDs": {"shortcuts": 2, "palettes": 2}
})";

// Whether a window named `name` is on the display, as a user's tool would look for it.
bool hasWindowNamed(const std::string& display, const std::string& name) {
    Display* user = XOpenDisplay(display.c_str());
    if (user == nullptr) {
        return false;
    }
    bool found = false;
    std::vector<Window> pending{DefaultRootWindow(user)};
    while (!pending.empty() && !found) {
        const Window window = pending.back();
        pending.pop_back();
        char* title = nullptr;
        if (XFetchName(user, window, &title) != 0 && title != nullptr) {
            found = name == title;
            XFree(title);
        }
        Window root = 0;
        Window parent = 0;
        Window* children = nullptr;
        unsigned count = 0;
        if (XQueryTree(user, window, &root, &parent, &children, &count) != 0) {
            pending.insert(pending.end(), children, children + count);
            XFree(children);
        }
    }
    XCloseDisplay(user);
    return found;
}

bool waitForWindowNamed(const std::string& display, const std::string& name) {
    for (int attempt = 0; attempt < 400; ++attempt) {
        if (hasWindowNamed(display, name)) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

// GTK's connection to the X server ends with the server; the daemon does not: it says so, and
// the palette that was showing comes back on the next server on the display.
TEST(OrvexdX11Test, APaletteOnScreenOutlivesItsXServerAndComesBackOnTheNextOne) {
    if (!XvfbServer::isInstalled()) {
        GTEST_SKIP() << "Xvfb is not installed (scripts/install-deps.sh installs it)";
    }
    auto server = std::make_unique<XvfbServer>();
    TemporaryHome home;
    auto environment = daemonEnvironment(home, kPaletteDocument, server->display());
    environment["NO_AT_BRIDGE"] = "1";
    // fontconfig, which GTK loads for the palette, keeps its configuration for the life of the
    // process; the sanitizer build's leak check would report it at exit.
    writeFileAtomically(home / "leaks.supp", "leak:libfontconfig.so\n");
    environment["LSAN_OPTIONS"] = "suppressions=" + (home / "leaks.supp").string();
    PipedProcess daemon(ORVEXD_PATH, {}, environment);
    ASSERT_TRUE(daemon.waitForStderrContaining("[Activity] Engine: Started"));
    ASSERT_TRUE(waitForWindowNamed(server->display(), "Tools"));

    const int number = server->displayNumber();
    server->kill();
    ASSERT_TRUE(daemon.waitForStderrContaining("Palettes and alerts are off: the X server at " +
                                               environment["DISPLAY"] + " went away"));
    server = std::make_unique<XvfbServer>(number);
    // The daemon looks for a server every 3 seconds of its own clock.
    ASSERT_TRUE(daemon.waitForStderrContaining(
        "Palettes and alerts are back on the X server at " + environment["DISPLAY"],
        std::chrono::seconds(20)));
    EXPECT_TRUE(waitForWindowNamed(server->display(), "Tools"));
    daemon.sendSignal(SIGTERM);
    EXPECT_EQ(daemon.wait(), 0);
}

TEST(OrvexdX11Test, StartedBeforeItsXServerTakesItUpWhenItAnswers) {
    if (!XvfbServer::isInstalled()) {
        GTEST_SKIP() << "Xvfb is not installed (scripts/install-deps.sh installs it)";
    }
    // A display number with no server on it while the daemon starts.
    const int number = XvfbServer::unusedDisplayNumber();
    const std::string display = ":" + std::to_string(number);
    TemporaryHome home;
    auto environment = daemonEnvironment(home, kChordDocument, display);
    PipedProcess daemon(ORVEXD_PATH, {}, environment);

    const auto first = daemon.readStderrLine();
    ASSERT_TRUE(first);
    EXPECT_NE(first->find("Running on the linux desktop: "), std::string::npos) << *first;
    EXPECT_NE(first->find("keyboard tap (X11 grabs and XInput2, waiting for the X server at " +
                          display + ")"),
              std::string::npos)
        << *first;
    EXPECT_NE(first->find("input (XTest, waiting for the X server at " + display + ")"),
              std::string::npos)
        << *first;
    ASSERT_TRUE(
        daemon.waitForStderrContaining("[Activity] Engine: Hotkeys are off: no X server "
                                       "answers at " +
                                       display + " yet"));

    XvfbServer server(number);
    ASSERT_TRUE(
        daemon.waitForStderrContaining("hotkeys are active again", std::chrono::seconds(20)));
    pressChord(server.display());
    ASSERT_TRUE(daemon.waitForStderrContaining("[Activity] Chord: Triggered"));
    daemon.sendSignal(SIGTERM);
    EXPECT_EQ(daemon.wait(), 0);
}

}  // namespace
}  // namespace orvex
