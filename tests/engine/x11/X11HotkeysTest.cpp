// The engine's hotkeys on a real X server: keys typed through XTest (as xdotool or a user would)
// reach the keyboard tap, fire shortcuts, and reach the focused window exactly when no hotkey
// takes them. Each test has its own Xvfb; the engine runs on the manual clock, so only the X
// server's replies are waited for.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <memory>
#include <mutex>

#include "base/LoopDriver.h"
#include "engine/OXEngine.h"
#include "platform/InputSynthesizer.h"
#include "platform/KeyEvent.h"
#include "platform/fake/FakeDesktop.h"
#include "platform/linux/x11/X11InputSynthesizer.h"
#include "platform/linux/x11/X11KeyboardTap.h"
#include "platform/x11/X11KeyRecorder.h"
#include "support/FakeEngineHome.h"
#include "support/LoopWait.h"
#include "support/TemporaryHome.h"
#include "support/XvfbServer.h"
#include "triggers/HotkeyManager.h"
// Xlib last: its Success, None and Bool macros would break the engine's headers and GoogleTest.
// clang-format off
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
// clang-format on

namespace orvex {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using testing::X11KeyRecorder;
using testing::XvfbServer;
using namespace std::chrono_literals;

// Forwards to the real tap and keeps the events it delivered, so a test knows when a key it
// typed has reached the engine.
class WatchedTap final : public KeyboardTap {
  public:
    explicit WatchedTap(std::shared_ptr<KeyboardTap> inner) : inner_(std::move(inner)) {}
    bool install(KeyboardTapHandlers handlers) override {
        auto onKey = std::move(handlers.onKeyEvent);
        handlers.onKeyEvent = [this, onKey](const KeyEvent& event) {
            delivered.push_back(event);
            return onKey(event);
        };
        return inner_->install(std::move(handlers));
    }
    void remove() override { inner_->remove(); }
    bool isInstalled() const override { return inner_->isInstalled(); }
    void setEnabled(bool enabled) override { inner_->setEnabled(enabled); }
    bool isEnabled() const override { return inner_->isEnabled(); }
    void publishSwallowableStrokes(const SwallowableStrokes& strokes) override {
        inner_->publishSwallowableStrokes(strokes);
    }
    bool isInputMonitoringPermitted() const override { return true; }

    std::vector<KeyEvent> delivered;

  private:
    std::shared_ptr<KeyboardTap> inner_;
};

// Records the shortcuts it runs and types its "text" parameter, as a text action would.
class TypingPlugin final : public InstantActionPlugin {
  public:
    TypingPlugin(std::vector<std::string>& ran, std::shared_ptr<InputSynthesizer> synthesizer)
        : ran_(ran), synthesizer_(std::move(synthesizer)) {}
    PluginResult execute(const Parameters& params) override {
        const auto text = [&](const char* key) {
            const auto found = params.find(key);
            const std::string* value =
                found != params.end() ? found->second.stringValue() : nullptr;
            return value ? *value : std::string();
        };
        ran_.push_back(text("label"));
        if (!text("text").empty()) {
            synthesizer_->typeText(text("text"));
        }
        return PluginResult::success("");
    }

  private:
    std::vector<std::string>& ran_;
    std::shared_ptr<InputSynthesizer> synthesizer_;
};

class X11HotkeysTest : public ::testing::Test, protected orvex::testing::FakeEngineHome {
  protected:
    static constexpr const char* kPlugin = "TestTyping";

    void SetUp() override {
        if (!XvfbServer::isInstalled()) {
            GTEST_SKIP() << "Xvfb is not installed (scripts/install-deps.sh installs it)";
        }
        server = std::make_unique<XvfbServer>();
        connectDesktop();
    }
    void TearDown() override {
        dropEngine();
        disconnectDesktop();
    }

    // The focused window, the user's keyboard, and the tap and synthesizer on the server.
    void connectDesktop() {
        recorder = std::make_unique<X11KeyRecorder>(server->display());
        user = XOpenDisplay(server->display().c_str());
        ASSERT_NE(user, nullptr);
        if (!tap) {
            auto sentKeys = std::make_shared<x11::X11SentKeys>();
            synthesizer = x11::X11InputSynthesizer::connect(server->display().c_str(), sentKeys);
            x11Tap = x11::X11KeyboardTap::connect(loop, server->display(), sentKeys);
            ASSERT_NE(x11Tap, nullptr);
            tap = std::make_shared<WatchedTap>(x11Tap);
            platform.keyboardTap = tap;
            platform.inputSynthesizer = synthesizer;
        }
    }
    void disconnectDesktop() {
        recorder.reset();
        if (user != nullptr) {
            XCloseDisplay(user);
            user = nullptr;
        }
    }

    void bind(const std::string& name, HotkeyTrigger trigger, const std::string& typed = "") {
        const EntityID launcher = store.takeNextID(EntityKind::launcher);
        store.launchers.push_back(Launcher{.id = launcher, .name = name, .trigger = trigger});
        const EntityID action = store.takeNextID(EntityKind::action);
        store.actions.push_back(Action{.id = action,
                                       .name = name,
                                       .pluginClass = kPlugin,
                                       .params = {{"label", name}, {"text", typed}}});
        const EntityID shortcut = store.takeNextID(EntityKind::shortcut);
        store.shortcuts.push_back(Shortcut{.id = shortcut,
                                           .name = name,
                                           .actions = {ActionReference{.id = action}},
                                           .launchers = {{launcher, true}}});
    }

    void startEngine() {
        FakeEngineHome::startEngine(std::nullopt, /*runLoop=*/false);
        engine->pluginRunner()->registerPlugin(std::make_shared<TypingPlugin>(ran, synthesizer),
                                               kPlugin);
        driver.runUntilIdle();
        ASSERT_TRUE(engine->isRunning());
        settle();
    }

    // Runs the loop until `done`; the bound is reached only when the X server never answers.
    bool until(const std::function<bool()>& done) { return testing::runLoopUntil(loop, done); }
    // Lets the loop and the tap carry out what they were asked so far: the grabs are in after it.
    void settle() {
        XSync(user, False);
        driver.runUntilIdle();
        x11Tap->sync();
    }

    void key(KeySym sym, bool down) {
        XTestFakeKeyEvent(user, XKeysymToKeycode(user, sym), down ? True : False, CurrentTime);
        XFlush(user);
    }
    void press(std::initializer_list<KeySym> syms) {
        for (KeySym sym : syms) {
            key(sym, true);
        }
        for (auto sym = std::rbegin(syms); sym != std::rend(syms); ++sym) {
            key(*sym, false);
        }
    }
    // Types a key that no hotkey takes and waits until the focused window has it, so that every
    // key typed before it has been decided on.
    bool marker() {
        const size_t before = pressesOf(XK_z);
        press({XK_z});
        const bool arrived = until([&] { return pressesOf(XK_z) > before; });
        // The runs the keys started are queued on the loop behind the keys themselves.
        driver.runUntilIdle();
        return arrived;
    }
    // How often the focused window saw the key go down. A swallowed key's release may still
    // reach it, when the tap let go of the keyboard at the press; that types nothing.
    size_t pressesOf(KeySym sym) {
        const unsigned code = XKeysymToKeycode(user, sym);
        const auto keys = recorder->keys();
        return static_cast<size_t>(std::count_if(keys.begin(), keys.end(), [&](const auto& key) {
            return key.press && key.keycode == code;
        }));
    }
    std::vector<std::string> log() const {
        std::vector<std::string> lines;
        for (const OXEngine::LogEntry& entry : engine->executionLog().entries()) {
            lines.push_back(entry.shortcutName + ": " + entry.message);
        }
        return lines;
    }
    bool logHas(const std::string& text) const {
        const auto lines = log();
        return std::any_of(lines.begin(), lines.end(), [&](const std::string& line) {
            return line.find(text) != std::string::npos;
        });
    }

    std::unique_ptr<XvfbServer> server;
    std::unique_ptr<X11KeyRecorder> recorder;
    Display* user = nullptr;
    std::shared_ptr<x11::X11InputSynthesizer> synthesizer;
    std::shared_ptr<x11::X11KeyboardTap> x11Tap;
    std::shared_ptr<WatchedTap> tap;
    std::vector<std::string> ran;
};

const uint64_t kControlOption = KeyFlags::control | KeyFlags::option;

TEST_F(X11HotkeysTest, AChordFiresItsShortcutAndTheFocusedWindowNeverSeesIt) {
    bind("chord", {.keycode = KeyCodes::k, .modifiers = kControlOption});
    startEngine();
    press({XK_Control_L, XK_Alt_L, XK_k});
    ASSERT_TRUE(marker());
    EXPECT_THAT(ran, ElementsAre("chord"));
    EXPECT_EQ(pressesOf(XK_k), 0u);
}

TEST_F(X11HotkeysTest, KeysNoHotkeyMatchesReachTheFocusedWindowUnchanged) {
    bind("chord", {.keycode = KeyCodes::k, .modifiers = kControlOption});
    startEngine();
    press({XK_k});
    press({XK_Shift_L, XK_k});
    press({XK_Control_L, XK_Alt_L, XK_j});
    // Caps Lock on: the grab takes the key, the engine does not match it, and the key is replayed.
    press({XK_Caps_Lock});
    press({XK_Control_L, XK_Alt_L, XK_k});
    press({XK_Caps_Lock});
    ASSERT_TRUE(marker());
    EXPECT_THAT(ran, IsEmpty());
    const unsigned k = XKeysymToKeycode(user, XK_k);
    std::vector<unsigned> statesOfK;
    for (const auto& typed : recorder->keys()) {
        if (typed.press && typed.keycode == k) {
            statesOfK.push_back(typed.state & (ShiftMask | LockMask | ControlMask | Mod1Mask));
        }
    }
    EXPECT_THAT(statesOfK, ElementsAre(0u, ShiftMask, unsigned{LockMask | ControlMask | Mod1Mask}));
    EXPECT_EQ(pressesOf(XK_j), 1u);
}

TEST_F(X11HotkeysTest, ASequenceFiresAndABrokenOneDeliversItsKeysInOrder) {
    bind("seq",
         {.keycode = KeyCodes::k, .modifiers = KeyFlags::control, .secondKeycode = KeyCodes::a});
    startEngine();
    press({XK_Control_L, XK_k});
    press({XK_a});
    ASSERT_TRUE(marker());
    EXPECT_THAT(ran, ElementsAre("seq"));
    EXPECT_EQ(pressesOf(XK_a), 0u);

    press({XK_Control_L, XK_k});
    press({XK_x});
    press({XK_y});
    ASSERT_TRUE(marker());
    EXPECT_THAT(ran, ElementsAre("seq"));
    EXPECT_EQ(recorder->text(), "zxyz");
    EXPECT_EQ(pressesOf(XK_k), 0u);
}

TEST_F(X11HotkeysTest, TextTypedWhileTheHotkeysModifiersAreHeldArrivesUnmodified) {
    bind("type", {.keycode = KeyCodes::a + 17 /* T */, .modifiers = kControlOption}, "hello");
    startEngine();
    key(XK_Control_L, true);
    key(XK_Alt_L, true);
    press({XK_t});
    ASSERT_TRUE(until([&] { return recorder->text() == "hello"; })) << recorder->text();
    key(XK_Alt_L, false);
    key(XK_Control_L, false);
    ASSERT_TRUE(marker());
    EXPECT_THAT(ran, ElementsAre("type"));
    EXPECT_EQ(recorder->text(), "helloz");
    EXPECT_EQ(pressesOf(XK_t), 0u);
    EXPECT_FALSE(testing::anyModifierDown(user));
}

TEST_F(X11HotkeysTest, AHoldFiresAfterItsTime) {
    bind("hold", {.keycode = KeyCodes::f5, .holdDuration = 1.f});
    startEngine();
    key(XK_F5, true);
    ASSERT_TRUE(until([&] { return !tap->delivered.empty(); }));
    driver.advance(900ms);
    EXPECT_THAT(ran, IsEmpty());
    driver.advance(200ms);
    EXPECT_THAT(ran, ElementsAre("hold"));
    key(XK_F5, false);
    ASSERT_TRUE(marker());
    EXPECT_EQ(pressesOf(XK_F5), 0u);
}

TEST_F(X11HotkeysTest, TheEnginesOwnTypedTextFiresNoHotkey) {
    // "a" alone is a hotkey too; the user's "a" fires it, the engine's own does not.
    bind("a", {.keycode = KeyCodes::a});
    bind("type", {.keycode = KeyCodes::a + 17 /* T */, .modifiers = kControlOption}, "banana");
    startEngine();
    press({XK_Control_L, XK_Alt_L, XK_t});
    ASSERT_TRUE(until([&] { return recorder->text() == "banana"; })) << recorder->text();
    press({XK_a});
    ASSERT_TRUE(marker());
    EXPECT_THAT(ran, ElementsAre("type", "a"));
    EXPECT_EQ(recorder->text(), "bananaz");
}

TEST_F(X11HotkeysTest, AHotkeyAnotherClientHoldsIsReportedAndTheOthersKeepWorking) {
    const unsigned k = XKeysymToKeycode(user, XK_k);
    XGrabKey(user, static_cast<int>(k), ControlMask | Mod1Mask, DefaultRootWindow(user), False,
             GrabModeAsync, GrabModeAsync);
    XSync(user, False);
    bind("taken", {.keycode = KeyCodes::k, .modifiers = kControlOption});
    bind("free", {.keycode = KeyCodes::f5});
    startEngine();
    const std::string expected =
        "Engine: The hotkey Ctrl+Alt+K is taken by another application, so it cannot fire";
    ASSERT_TRUE(until([&] { return logHas(expected); }));
    // The other client acts on its keys; the hotkey here fires nothing, as the log says.
    press({XK_Control_L, XK_Alt_L, XK_k});
    press({XK_Control_L, XK_Alt_L, XK_k});
    press({XK_F5});
    ASSERT_TRUE(marker());
    EXPECT_THAT(ran, ElementsAre("free"));
    const auto lines = log();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), expected), 1);
}

TEST_F(X11HotkeysTest, ASequenceWaitsItsOwnTimeOutAndItsSecondKeyNeverReachesTheWindow) {
    bind("seq", {.keycode = KeyCodes::k,
                 .modifiers = KeyFlags::control,
                 .secondKeycode = KeyCodes::a,
                 .sequenceTimeout = 2});
    startEngine();
    // Ctrl+K, then A once `pause` has passed on the engine's clock.
    const auto typeSequence = [&](Duration pause) {
        press({XK_Control_L, XK_k});
        ASSERT_TRUE(until([&] { return !engine->hotkeyManager().currentSequence().empty(); }));
        driver.advance(pause);
        settle();
        press({XK_a});
        ASSERT_TRUE(marker());
    };
    // Well past the half second a sequence waits by default, the keyboard is still held for it.
    typeSequence(1500ms);
    EXPECT_THAT(ran, ElementsAre("seq"));
    EXPECT_EQ(pressesOf(XK_a), 0u);

    // Once its own time has run out, the next key is the window's.
    typeSequence(2s);
    EXPECT_THAT(ran, ElementsAre("seq"));
    EXPECT_EQ(pressesOf(XK_a), 1u);
}

TEST_F(X11HotkeysTest, ANewServerOnTheSameDisplayIsPickedUpAfterTheOldOneDied) {
    bind("chord", {.keycode = KeyCodes::k, .modifiers = kControlOption});
    startEngine();
    const int number = server->displayNumber();
    disconnectDesktop();
    server->kill();
    ASSERT_TRUE(until([&] { return logHas("Hotkeys are off"); }));
    EXPECT_TRUE(engine->isRunning());

    server = std::make_unique<XvfbServer>(number);
    connectDesktop();
    driver.advance(x11::X11KeyboardTap::reconnectInterval);
    ASSERT_TRUE(until([&] { return x11Tap->isConnected(); }));
    EXPECT_TRUE(logHas("hotkeys are active again"));
    settle();
    press({XK_Control_L, XK_Alt_L, XK_k});
    ASSERT_TRUE(marker());
    EXPECT_THAT(ran, ElementsAre("chord"));
    EXPECT_EQ(pressesOf(XK_k), 0u);
}

}  // namespace
}  // namespace orvex
