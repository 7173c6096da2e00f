// `orvex keys` on a real X server: the keys pressed come back in the notation of the readable
// form.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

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

// Xlib hands an error handler no data of the caller's, so the answer comes back through this flag.
// chordTakenByAnother clears it before returning, or its next call would report a refusal from the
// one before.
bool refused = false;

// BadAccess is the X server's answer to a grab that another client already holds; other errors are
// passed over. While this handler is installed, a refused grab no longer ends the test process, as
// Xlib's default handler would.
int noteRefusal(Display*, XErrorEvent* error) {
    refused = refused || error->error_code == BadAccess;
    return 0;
}

// Waits until another client has taken Ctrl+Alt+G: this one's grab of it is then refused. A
// bounded poll on a real process.
bool chordTakenByAnother(Display* user) {
    const auto previous = XSetErrorHandler(noteRefusal);
    const KeyCode g = XKeysymToKeycode(user, XK_g);
    // 200 attempts with 50 ms between them give the other client about ten seconds.
    for (int attempt = 0; attempt < 200 && !refused; ++attempt) {
        XGrabKey(user, g, ControlMask | Mod1Mask, DefaultRootWindow(user), False, GrabModeAsync,
                 GrabModeAsync);
        // Grab requests are buffered and their errors arrive later. The round trip makes sure a
        // refusal has reached noteRefusal before the flag is read.
        XSync(user, False);
        if (!refused) {
            // The grab succeeded, so the chord was still free. It has to be given back before the
            // pause, or the awaited program would itself be refused.
            XUngrabKey(user, g, ControlMask | Mod1Mask, DefaultRootWindow(user));
            XSync(user, False);
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    }
    XSetErrorHandler(previous);
    const bool taken = refused;
    refused = false;
    return taken;
}

// Types each stroke (modifiers held around the key) through XTest, as a user would.
void type(Display* user, const std::vector<std::vector<KeySym>>& strokes) {
    for (const auto& stroke : strokes) {
        for (KeySym sym : stroke) {
            XTestFakeKeyEvent(user, XKeysymToKeycode(user, sym), True, CurrentTime);
        }
        // Released in reverse order, so that modifiers outlast their key: Control, Alt, G goes
        // down in that order and comes up as G, Alt, Control.
        for (auto sym = stroke.rbegin(); sym != stroke.rend(); ++sym) {
            XTestFakeKeyEvent(user, XKeysymToKeycode(user, *sym), False, CurrentTime);
        }
    }
    XSync(user, False);
}

TEST(OrvexKeysX11Test, PressedKeysComeBackAsTheirNotation) {
    if (!XvfbServer::isInstalled()) {
        GTEST_SKIP() << "Xvfb is not installed (scripts/install-deps.sh installs it)";
    }
    XvfbServer server;
    TemporaryHome home;
    auto environment = environmentFor(home);
    environment["DISPLAY"] = server.display();
    Display* user = XOpenDisplay(server.display().c_str());
    ASSERT_NE(user, nullptr);

    PipedProcess chord(ORVEX_PATH, {"keys", "--pause", "0.5"}, environment);
    ASSERT_TRUE(chord.waitForStderrContaining("Press the keys"));
    // Keys typed before the program has its grabs would be lost, so typing waits until a grab is
    // seen to be refused.
    ASSERT_TRUE(chordTakenByAnother(user));
    type(user, {{XK_Control_L, XK_Alt_L, XK_g}});
    EXPECT_EQ(chord.readStdoutLine(), "Ctrl+Alt+G");
    EXPECT_EQ(chord.wait(), 0);

    PipedProcess sequence(ORVEX_PATH, {"keys", "--pause", "2"}, environment);
    ASSERT_TRUE(sequence.waitForStderrContaining("Press the keys"));
    // The first process has exited and its grabs went with it, so this one needs a wait of its
    // own. Ctrl+Alt+G serves as the probe although other keys are typed.
    ASSERT_TRUE(chordTakenByAnother(user));
    type(user, {{XK_Super_L, XK_space}, {XK_m}});
    EXPECT_EQ(sequence.readStdoutLine(), "Super+Space then M");
    EXPECT_EQ(sequence.wait(), 0);
    XCloseDisplay(user);
}

TEST(OrvexKeysX11Test, AChordAnotherProgramHoldsIsNamed) {
    if (!XvfbServer::isInstalled()) {
        GTEST_SKIP() << "Xvfb is not installed (scripts/install-deps.sh installs it)";
    }
    XvfbServer server;
    TemporaryHome home;
    auto environment = environmentFor(home);
    environment["DISPLAY"] = server.display();
    Display* other = XOpenDisplay(server.display().c_str());
    ASSERT_NE(other, nullptr);
    XGrabKey(other, XKeysymToKeycode(other, XK_g), ControlMask | Mod1Mask, DefaultRootWindow(other),
             False, GrabModeAsync, GrabModeAsync);
    // The grab must be in force at the server before the program starts, so that the program is
    // the one refused.
    XSync(other, False);

    PipedProcess keys(ORVEX_PATH, {"keys"}, environment);
    EXPECT_TRUE(keys.waitForStderrContaining("Another program holds Ctrl+Alt+G"));
    keys.sendSignal(SIGTERM);
    keys.wait();
    XCloseDisplay(other);
}

TEST(OrvexKeysX11Test, WithoutADesktopItSaysWhyNot) {
    TemporaryHome home;
    auto environment = environmentFor(home);
    // Both variables are emptied, so that neither an X11 nor a Wayland display is named.
    environment["DISPLAY"] = "";
    environment["WAYLAND_DISPLAY"] = "";
    PipedProcess keys(ORVEX_PATH, {"keys"}, environment);
    keys.closeStdin();
    const auto line = keys.readStderrLine();
    ASSERT_TRUE(line);
    EXPECT_NE(line->find("orvex keys: the keyboard cannot be read here: "), std::string::npos)
        << *line;
    EXPECT_EQ(keys.wait(), 1);
}

}  // namespace
}  // namespace orvex
