// GoogleTest comes before Xlib, whose None and Bool macros would break its templates.
#include <gtest/gtest.h>
// clang-format off
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
// clang-format on

#include "platform/linux/x11/X11InputSynthesizer.h"
#include "platform/x11/X11KeyRecorder.h"
#include "support/XvfbServer.h"

namespace orvex::x11 {
namespace {

using testing::X11KeyRecorder;
using testing::XvfbServer;

// Runs the synthesizer against a private server and looks at the outcome from other connections:
// the recorder's focused window receives the typed keys, and `user` presses keys of its own and
// queries the server's state. The sent-key record is shared with the synthesizer, so a test can
// see what was entered there.
class X11InputSynthesizerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!XvfbServer::isInstalled()) {
            GTEST_SKIP() << "Xvfb is not installed (scripts/install-deps.sh installs it)";
        }
        // The server comes first because everything else connects to it. The recorder returns from
        // its constructor with its window mapped and focused, so keys sent from then on reach it.
        server = std::make_unique<XvfbServer>();
        recorder = std::make_unique<X11KeyRecorder>(server->display());
        sentKeys = std::make_shared<X11SentKeys>();
        synthesizer = X11InputSynthesizer::connect(server->display().c_str(), sentKeys);
        ASSERT_NE(synthesizer, nullptr);
        // A second client stands for the user's keyboard.
        user = XOpenDisplay(server->display().c_str());
        ASSERT_NE(user, nullptr);
    }
    void TearDown() override {
        // Null after a skip or a failed setup, and in tests that close this connection themselves.
        if (user != nullptr) {
            XCloseDisplay(user);
        }
    }

    void userKey(KeySym sym, bool down) {
        XTestFakeKeyEvent(user, XKeysymToKeycode(user, sym), down ? True : False, CurrentTime);
        // Waits until the server has processed the key, so it is really down before the
        // synthesizer acts over its own connection.
        XSync(user, False);
    }

    // Members are destroyed in reverse order, so the synthesizer and the recorder go while the
    // server still runs.
    std::unique_ptr<XvfbServer> server;
    std::unique_ptr<X11KeyRecorder> recorder;
    std::shared_ptr<X11SentKeys> sentKeys;
    std::shared_ptr<X11InputSynthesizer> synthesizer;
    Display* user = nullptr;
};

TEST_F(X11InputSynthesizerTest, TypesAnyUnicodeTextIncludingCharactersTheLayoutLacks) {
    // Covers ASCII, Latin-1, characters of the basic plane, one beyond it, and a newline, which
    // the recorder reads back from the Return key.
    const std::string text = "Hello, wörld ☃ Ωμέγα 🙂!\n";
    synthesizer->typeText(text);
    EXPECT_TRUE(recorder->waitForText(text)) << recorder->text();
}

TEST_F(X11InputSynthesizerTest, SpareKeyCodesAreUnmappedAgainWhenTheSynthesizerGoes) {
    synthesizer->typeText("☃");
    ASSERT_TRUE(recorder->waitForText("☃"));
    synthesizer.reset();
    XSync(user, False);
    // The keysym of a Unicode character is 0x01000000 plus its code point, here U+2603, the
    // snowman typed above. Xlib loads the keyboard mapping at the first lookup, which for this
    // connection comes after the synthesizer went; 0 means no key carries the symbol.
    EXPECT_EQ(XKeysymToKeycode(user, 0x01002603), 0);
}

TEST_F(X11InputSynthesizerTest, TextTypedWhileTheUserHoldsControlAndAltArrivesUnmodified) {
    userKey(XK_Control_L, true);
    userKey(XK_Alt_L, true);
    synthesizer->typeText("abc");
    // The recorder gives text only to presses without Control, Alt or Super, so a modifier still
    // held would leave the text empty and this wait would run out.
    ASSERT_TRUE(recorder->waitForText("abc")) << recorder->text();
    for (const auto& key : recorder->keys()) {
        if (!key.text.empty()) {
            EXPECT_EQ(key.state & (ControlMask | Mod1Mask), 0u) << key.text;
        }
    }
    // The user's Control and Alt were never released by the test, yet they must read as up once
    // the text is typed.
    EXPECT_FALSE(testing::anyModifierDown(user));
}

TEST_F(X11InputSynthesizerTest, KeyCombinationsCarryExactlyTheirModifiersAndReleaseThem) {
    // A modifier that is not part of the combination, to show that it does not leak into it.
    userKey(XK_Control_L, true);
    synthesizer->pressKey(KeyCodes::k, KeyFlags::command | KeyFlags::shift);
    // Waits for the press of K, X keycode 45 (evdev 37 + 8), before the recorded keys are
    // examined.
    ASSERT_TRUE(recorder->waitUntil([](const auto& keys) {
        for (const auto& key : keys) {
            if (key.press && key.keycode == 45) {
                return true;
            }
        }
        return false;
    }));
    for (const auto& key : recorder->keys()) {
        if (key.press && key.keycode == 45) {
            // The state of an X key event holds the modifiers that were down just before it, so
            // Shift and Super must precede K. Comparing for equality also catches the user's
            // Control if it is still there.
            EXPECT_EQ(key.state & (ShiftMask | ControlMask | Mod1Mask | Mod4Mask),
                      unsigned{ShiftMask | Mod4Mask});
        }
    }
    EXPECT_FALSE(testing::anyModifierDown(user));
}

TEST_F(X11InputSynthesizerTest, EveryKeySentIsEnteredForTheTapToRecognise) {
    synthesizer->pressKey(KeyCodes::a, 0);
    // Taking an entry uses it up: the press and the release of A (keycode 38) are each found once,
    // and a second press is not.
    EXPECT_TRUE(sentKeys->take(38, true));
    EXPECT_TRUE(sentKeys->take(38, false));
    EXPECT_FALSE(sentKeys->take(38, true));
}

TEST_F(X11InputSynthesizerTest, MovesThePointerAndReportsWhereItIs) {
    synthesizer->postMouseEvent({MouseEventType::moved, {321, 123}});
    EXPECT_EQ(synthesizer->pointerLocation(), (Point{321, 123}));
    synthesizer->postMouseEvent({MouseEventType::buttonDown, {10, 20}, MouseButton::right});
    Window root, child;
    int rx, ry, wx, wy;
    unsigned mask = 0;
    XQueryPointer(user, DefaultRootWindow(user), &root, &child, &rx, &ry, &wx, &wy, &mask);
    // X numbers the right button 3. The query goes over the user's connection, so it shows the
    // server's state, not what the synthesizer believes.
    EXPECT_NE(mask & Button3Mask, 0u);
    synthesizer->postMouseEvent({MouseEventType::buttonUp, {10, 20}, MouseButton::right});
    XQueryPointer(user, DefaultRootWindow(user), &root, &child, &rx, &ry, &wx, &wy, &mask);
    EXPECT_EQ(mask & Button3Mask, 0u);
    EXPECT_EQ((Point{double(rx), double(ry)}), (Point{10, 20}));
}

TEST_F(X11InputSynthesizerTest, ALostServerFailsClearlyAndANewOneOnTheSameDisplayIsUsed) {
    // The test's own connections close before the server dies, because Xlib's default handler for
    // a broken connection ends the process.
    recorder.reset();
    XCloseDisplay(user);
    user = nullptr;
    const int number = server->displayNumber();
    server->kill();
    EXPECT_THROW(synthesizer->typeText("lost"), InputSynthesizerError);
    // The same display number, so the name the synthesizer was given at connect() leads to the new
    // server.
    server = std::make_unique<XvfbServer>(number);
    recorder = std::make_unique<X11KeyRecorder>(server->display());
    // The snowman needs a spare key code, so this also shows that such codes are set up afresh on
    // the new server.
    synthesizer->typeText("back ☃");
    EXPECT_TRUE(recorder->waitForText("back ☃")) << recorder->text();
}

// Nothing tells the synthesizer of a server that went away and came back between two actions:
// the first action after the restart goes to the new server rather than failing.
TEST_F(X11InputSynthesizerTest, TheFirstActionAfterTheServerRestartedReachesTheNewOne) {
    XCloseDisplay(user);
    user = nullptr;
    // Leaves the recorder closed; a test that wants to read keys creates one on the new server.
    const auto restartServer = [&] {
        recorder.reset();
        const int number = server->displayNumber();
        server->kill();
        server = std::make_unique<XvfbServer>(number);
    };
    restartServer();
    recorder = std::make_unique<X11KeyRecorder>(server->display());
    synthesizer->typeText("again");
    EXPECT_TRUE(recorder->waitForText("again")) << recorder->text();
    // Each restart is followed by another kind of action, first typing, then a pointer move, then
    // a query, since each must notice the dead connection by itself.
    restartServer();
    EXPECT_NO_THROW(synthesizer->postMouseEvent({MouseEventType::moved, {12, 34}}));
    restartServer();
    // A new server starts with the pointer in the middle of its screen.
    EXPECT_EQ(synthesizer->pointerLocation(), (Point{640, 400}));
}

TEST_F(X11InputSynthesizerTest, InvalidTextIsRefusedAndTypesNothing) {
    // 0xC3 opens a two-byte UTF-8 sequence that never gets its second byte, so the text is invalid
    // although "ab" is fine.
    EXPECT_THROW(synthesizer->typeText("ab\xC3"), InputSynthesizerError);
    EXPECT_THROW(synthesizer->pressKey(0x34, 0), InputSynthesizerError);
}

}  // namespace
}  // namespace orvex::x11
