// The sway keyboard tap on a real headless sway, typed at with wtype as a user would type.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>

#include "base/LoopDriver.h"
#include "platform/KeyEvent.h"
#include "platform/linux/sway/SwayKeyboardTap.h"
#include "support/SwaySession.h"

namespace orvex {
namespace {

using testing::SwaySession;

constexpr uint64_t kControlOption = KeyFlags::control | KeyFlags::option;
const KeyStroke kChord{KeyCodes::k, kControlOption};  // Control+Option+K
const KeyStroke kUsersChord{0x26 /* j */, kControlOption};
constexpr int64_t kG = 5;
constexpr int64_t kX = 7;

// The user's own sway configuration binds Control+Option+J.
constexpr const char* kUserConfig = "bindsym Ctrl+Mod1+j exec true";

class SwayKeyboardTapTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (const auto missing = SwaySession::missingTool()) {
            GTEST_SKIP() << *missing << " is not installed (scripts/install-deps.sh installs it)";
        }
        sway = std::make_unique<SwaySession>(kUserConfig);
        tap = sway::SwayKeyboardTap::connect(loop, sway->ipcSocket());
        ASSERT_TRUE(tap);
        KeyboardTapHandlers handlers;
        handlers.onKeyEvent = [this](const KeyEvent& event) {
            events.push_back(event);
            if (onKey) {
                onKey(event);
            }
            return true;
        };
        handlers.onStrokeUnavailable = [this](const KeyStroke& stroke) {
            unavailable.push_back(stroke);
        };
        ASSERT_TRUE(tap->install(std::move(handlers)));
    }

    void publish(std::vector<KeyStroke> strokes, std::vector<KeyStroke> continuations = {}) {
        SwallowableStrokes published;
        published.firstStrokes = std::make_shared<const std::vector<KeyStroke>>(std::move(strokes));
        published.continuations = std::move(continuations);
        tap->publishSwallowableStrokes(published);
    }

    // The binding mode sway is in.
    std::string mode() const {
        const std::string state = sway->swaymsg({"-t", "get_binding_state"});
        const size_t start = state.find(": \"");
        return start == std::string::npos
                   ? state
                   : state.substr(start + 3, state.find('"', start + 3) - start - 3);
    }

    // Control+Option+`key` typed by a virtual keyboard, held for `holdMs`.
    void type(const std::string& key, int holdMs = 0) {
        std::vector<std::string> command = {"wtype", "-M", "ctrl", "-M", "alt", "-P", key};
        if (holdMs > 0) {
            command.insert(command.end(), {"-s", std::to_string(holdMs)});
        }
        command.insert(command.end(), {"-p", key, "-m", "alt", "-m", "ctrl"});
        ASSERT_EQ(sway->runClient(command), 0);
    }

    // Takes in sway's events until `done` holds; the bound only keeps a broken compositor from
    // hanging the test.
    bool pollUntil(const std::function<bool()>& done) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline) {
                return false;
            }
            loop.pollDescriptors(std::chrono::milliseconds(50));
            driver.runUntilIdle();
        }
        return true;
    }

    ManualClock clock;
    RunLoop loop{clock};
    LoopDriver driver{loop, clock};
    std::unique_ptr<SwaySession> sway;
    std::shared_ptr<sway::SwayKeyboardTap> tap;
    std::vector<KeyEvent> events;
    // What the test's engine does with each key event, after recording it.
    std::function<void(const KeyEvent&)> onKey;
    std::vector<KeyStroke> unavailable;
};

TEST_F(SwayKeyboardTapTest, APublishedChordArrivesAsItsKeyDownAndKeyUpHeldOrNot) {
    publish({kChord});
    for (int holdMs : {0, 600}) {
        SCOPED_TRACE(holdMs);
        events.clear();
        type("k", holdMs);
        ASSERT_TRUE(pollUntil([this] { return events.size() >= 2; })) << events.size();
        // A held chord does not repeat its key down: the release ends the hold.
        EXPECT_EQ(events,
                  (std::vector<KeyEvent>{{KeyEventType::keyDown, KeyCodes::k, kControlOption},
                                         {KeyEventType::keyUp, KeyCodes::k, kControlOption}}));
    }
}

// The engine's part in a sequence Control+Option+K, G: the first stroke publishes G as its
// continuation; any other key completes or breaks the sequence, and so does its time-out (the
// engine's timer on its clock), which all publish no continuation any more.
TEST_F(SwayKeyboardTapTest, ASequenceWaitsInAModeThatEndsWhenTheSequenceCompletesBreaksOrTimesOut) {
    const KeyStroke g{kG, 0};
    publish({kChord});
    onKey = [&](const KeyEvent& event) {
        if (event.type != KeyEventType::keyDown) {
            return;
        }
        publish({kChord}, event.keyCode == KeyCodes::k ? std::vector<KeyStroke>{g}
                                                       : std::vector<KeyStroke>{});
    };
    using Events = std::vector<KeyEvent>;
    const KeyEvent chordDown{KeyEventType::keyDown, KeyCodes::k, kControlOption};
    const KeyEvent chordUp{KeyEventType::keyUp, KeyCodes::k, kControlOption};
    struct Case {
        const char* name;
        // Typed after the first stroke (wtype's arguments); nothing to time out.
        std::vector<std::string> next;
        Events expected;
    };
    const Case cases[] = {
        {"completes",
         {"g"},
         Events{chordDown, chordUp, {KeyEventType::keyDown, kG, 0}, {KeyEventType::keyUp, kG, 0}}},
        // A key that continues nothing reaches the engine, Shift or not, and breaks the sequence.
        {"breaks",
         {"-M", "shift", "x", "-m", "shift"},
         Events{chordDown,
                chordUp,
                {KeyEventType::keyDown, kX, KeyFlags::shift},
                {KeyEventType::keyUp, kX, KeyFlags::shift}}},
        {"times out", {}, Events{chordDown, chordUp}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        events.clear();
        type("k");
        // The first stroke's release arrives although sway waits in the mode by then.
        ASSERT_TRUE(pollUntil([this] { return events.size() >= 2; })) << events.size();
        EXPECT_EQ(mode(), "orvex-sequence");
        if (!c.next.empty()) {
            std::vector<std::string> command = {"wtype"};
            command.insert(command.end(), c.next.begin(), c.next.end());
            ASSERT_EQ(sway->runClient(command), 0);
            ASSERT_TRUE(pollUntil([&] { return events.size() >= c.expected.size(); }));
        } else {
            publish({kChord});
        }
        EXPECT_EQ(events, c.expected);
        EXPECT_EQ(mode(), "default");
    }
    // Out of the mode, G is the applications' again.
    events.clear();
    ASSERT_EQ(sway->runClient({"wtype", "g"}), 0);
    type("k");
    ASSERT_TRUE(pollUntil([this] { return events.size() >= 2; }));
    EXPECT_EQ(events.front(), chordDown);
}

TEST_F(SwayKeyboardTapTest, AReloadInTheMiddleOfASequenceEntersItsModeAgain) {
    const KeyStroke g{kG, KeyFlags::control};
    publish({kChord}, {g});
    ASSERT_EQ(mode(), "orvex-sequence");
    sway->swaymsg({"reload"});
    ASSERT_TRUE(pollUntil([this] { return mode() == "orvex-sequence"; }));
    ASSERT_EQ(sway->runClient({"wtype", "-M", "ctrl", "g", "-m", "ctrl"}), 0);
    ASSERT_TRUE(pollUntil([this] { return events.size() >= 2; }));
    EXPECT_EQ(events.front(), (KeyEvent{KeyEventType::keyDown, kG, KeyFlags::control}));
    tap.reset();
    EXPECT_EQ(mode(), "default");
}

TEST_F(SwayKeyboardTapTest, AChordTheUsersConfigurationBindsIsReportedOnceAndLeftToIt) {
    publish({kChord, kUsersChord});
    publish({kUsersChord, kChord});
    EXPECT_EQ(unavailable, std::vector<KeyStroke>{kUsersChord});
    EXPECT_FALSE(tap->boundStrokes().contains({kUsersChord.keyCode, kUsersChord.modifiers}));
    // The user's binding is still sway's own: removing it finds it there.
    EXPECT_THAT(sway->swaymsg({"unbindsym Ctrl+Mod1+j"}),
                ::testing::HasSubstr("\"success\": true"));
}

TEST_F(SwayKeyboardTapTest, AfterAReloadTheChordsAreBoundAgainAndNewlyTakenOnesReported) {
    const KeyStroke later{0x23 /* p */, kControlOption};
    publish({kChord, later});
    ASSERT_TRUE(unavailable.empty());
    // The user binds Control+Option+P in the configuration and reloads it, which drops every
    // binding made at run time.
    std::ofstream(sway->configFile(), std::ios::app) << "\nbindsym Ctrl+Mod1+p exec true\n";
    sway->swaymsg({"reload"});
    ASSERT_TRUE(pollUntil([&] { return !unavailable.empty(); }));
    EXPECT_EQ(unavailable, std::vector<KeyStroke>{later});
    type("k");
    ASSERT_TRUE(pollUntil([this] { return events.size() >= 2; }));
    EXPECT_EQ(events.front(), (KeyEvent{KeyEventType::keyDown, KeyCodes::k, kControlOption}));
}

TEST_F(SwayKeyboardTapTest, ADisabledRemovedOrDestroyedTapLeavesNoBindingBehind) {
    struct Case {
        const char* name;
        std::function<void()> release;
    };
    const Case cases[] = {
        {"disabled", [this] { tap->setEnabled(false); }},
        {"removed", [this] { tap->remove(); }},
        {"destroyed", [this] { tap.reset(); }},
        {"unpublished", [this] { publish({}); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (!tap) {
            tap = sway::SwayKeyboardTap::connect(loop, sway->ipcSocket());
        }
        tap->install({});
        publish({kChord});
        ASSERT_TRUE(tap->boundStrokes().contains({kChord.keyCode, kChord.modifiers}));
        c.release();
        // sway refuses to remove a binding it does not have.
        EXPECT_THAT(sway->swaymsg({"unbindcode Ctrl+Mod1+45"}),
                    ::testing::HasSubstr("\"success\": false"));
        EXPECT_THAT(sway->swaymsg({"unbindcode --release Ctrl+Mod1+45"}),
                    ::testing::HasSubstr("\"success\": false"));
    }
}

}  // namespace
}  // namespace orvex
