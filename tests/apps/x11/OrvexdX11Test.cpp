// orvexd on a real X server, chosen by default because $DISPLAY names one: the first log line
// names each service's mechanism, a hotkey fires, the daemon outlives its X server and takes up a
// new one on the same display, and one started before its server takes the server up once it
// answers.
#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <memory>
#include <string>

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

// One shortcut, "Chord", fired by Control+Option+K (virtual key 40, flags 0x40000 | 0x80000).
constexpr const char* kDocument = R"({
  "actions": [{"id": 1, "name": "Wait", "pluginClass": "PauseShortcut",
               "params": {"actionType": 0, "seconds": 0}}],
  "shortcuts": [{"id": 1, "name": "Chord", "actions": [{"id": 1}],
                 "launchers": [{"id": 1, "isEnabled": true}]}],
  "launchers": [{"id": 1, "name": "Keys",
                 "trigger": {"type": "hotkey", "keycode": 40, "modifiers": 786432}}],
  "nextIDs": {"actions": 2, "shortcuts": 2, "launchers": 2}
})";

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

TEST(OrvexdX11Test, RunsOnTheDisplayByDefaultAndOutlivesItsXServer) {
    if (!XvfbServer::isInstalled()) {
        GTEST_SKIP() << "Xvfb is not installed (scripts/install-deps.sh installs it)";
    }
    auto server = std::make_unique<XvfbServer>();
    TemporaryHome home;
    std::filesystem::create_directories(home / "data" / "Orvex2");
    writeFileAtomically(home / "data" / "Orvex2" / "DataStore.json", kDocument);
    auto environment = environmentFor(home);
    environment["DISPLAY"] = server->display();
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
    EXPECT_NE(up.out.find("\n  keyboard tap: X11 grabs and XInput2\n"), std::string::npos);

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

TEST(OrvexdX11Test, StartedBeforeItsXServerTakesItUpWhenItAnswers) {
    if (!XvfbServer::isInstalled()) {
        GTEST_SKIP() << "Xvfb is not installed (scripts/install-deps.sh installs it)";
    }
    // A display number with no server on it while the daemon starts.
    const int number = XvfbServer::unusedDisplayNumber();
    const std::string display = ":" + std::to_string(number);
    TemporaryHome home;
    std::filesystem::create_directories(home / "data" / "Orvex2");
    writeFileAtomically(home / "data" / "Orvex2" / "DataStore.json", kDocument);
    auto environment = environmentFor(home);
    environment["DISPLAY"] = display;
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
