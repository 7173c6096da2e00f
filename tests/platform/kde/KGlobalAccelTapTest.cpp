// The KDE keyboard tap on a real headless KWin, typed at through KWin's fake input as a user
// would type.
#include <gtest/gtest.h>
#include <systemd/sd-bus.h>

#include <chrono>
#include <cstdlib>

#include "base/LoopDriver.h"
#include "platform/KeyEvent.h"
#include "platform/kde/KwinPolling.h"
#include "platform/linux/kde/KGlobalAccelTap.h"
#include "support/KwinSession.h"

namespace orvex {
namespace {

using testing::KwinSession;

constexpr uint64_t kControlOption = KeyFlags::control | KeyFlags::option;
const KeyStroke kChord{KeyCodes::k, kControlOption};  // Control+Option+K
// KWin's own "Walk Through Windows" holds Option+Tab.
const KeyStroke kKwinsChord{KeyCodes::tab, KeyFlags::option};
// Control+Option+K as KDE's shortcut service stores it (Qt's Ctrl, Alt and K).
constexpr int32_t kQtChord = 0x04000000 | 0x08000000 | 'K';

// How many actions of any component the shortcut service has for the Qt key.
int shortcutsFor(int32_t qtKey) {
    sd_bus* bus = nullptr;
    sd_bus_message* reply = nullptr;
    // Stays -1 if the bus, the call or the reply fails, so a failed query cannot be mistaken for a
    // key nobody holds, which gives 0.
    int count = -1;
    // Each step needs the one before it, and the chain stops at the first failure.
    if (sd_bus_open_user(&bus) >= 0 &&
        sd_bus_call_method(bus, "org.kde.kglobalaccel", "/kglobalaccel", "org.kde.KGlobalAccel",
                           "getGlobalShortcutsByKey", nullptr, &reply, "i", qtKey) >= 0 &&
        sd_bus_message_enter_container(reply, 'a', "(ssssssaiai)") >= 0) {
        count = 0;
        // Skipping one whole action at a time counts them without reading their fields; at the end
        // of the array the skip returns 0.
        while (sd_bus_message_skip(reply, "(ssssssaiai)") > 0) {
            ++count;
        }
    }
    // Both releases accept null, so this also serves when the bus never opened or no reply came.
    sd_bus_message_unref(reply);
    sd_bus_flush_close_unref(bus);
    return count;
}

class KGlobalAccelTapTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (const auto missing = KwinSession::missingTool()) {
            GTEST_SKIP() << *missing << " is not installed (scripts/install-deps.sh installs it)";
        }
        kwin = std::make_unique<KwinSession>(std::vector<std::string>{ORVEX_KWIN_INPUT_TOOL});
        ::setenv("DBUS_SESSION_BUS_ADDRESS", kwin->busAddress().c_str(), 1);
        // The bus address must already be in the environment here, since the tap takes no address
        // of its own.
        tap = kde::KGlobalAccelTap::connect(loop);
        ASSERT_TRUE(tap);
        KeyboardTapHandlers handlers;
        handlers.onKeyEvent = [this](const KeyEvent& event) {
            events.push_back(event);
            return true;
        };
        handlers.onStrokeUnavailable = [this](const KeyStroke& stroke) {
            unavailable.push_back(stroke);
        };
        ASSERT_TRUE(tap->install(std::move(handlers)));
    }

    // Registration is finished when this returns: the tests look at registeredStrokes() and the
    // reports right after it, without polling.
    void publish(std::vector<KeyStroke> strokes) {
        SwallowableStrokes published;
        published.firstStrokes = std::make_shared<const std::vector<KeyStroke>>(std::move(strokes));
        tap->publishSwallowableStrokes(published);
    }

    // The stroke typed through fake input, held for `holdMs`.
    void type(const KeyStroke& stroke, int holdMs = 0) {
        // The tool takes a stroke as key code and modifiers, so Control+Option+K is "40:786432".
        const std::string key =
            std::to_string(stroke.keyCode) + ":" + std::to_string(stroke.modifiers);
        // A failing tool ends only this helper; the test that called it carries on, with the
        // failure recorded.
        ASSERT_EQ(kwin->runClient({ORVEX_KWIN_INPUT_TOOL, "down:" + key,
                                   "wait:" + std::to_string(holdMs), "up:" + key}),
                  0);
    }

    bool pollUntil(const std::function<bool()>& done) {
        return testing::pollKwinUntil(loop, driver, done);
    }

    ManualClock clock;
    RunLoop loop{clock};
    LoopDriver driver{loop, clock};
    std::unique_ptr<KwinSession> kwin;
    // Declared after the session and the loop, so the tap is released while KWin, its bus and the
    // loop are still there.
    std::shared_ptr<kde::KGlobalAccelTap> tap;
    std::vector<KeyEvent> events;
    std::vector<KeyStroke> unavailable;
};

TEST_F(KGlobalAccelTapTest, APublishedChordArrivesAsItsKeyDownAndKeyUpHeldOrNot) {
    publish({kChord});
    ASSERT_TRUE(tap->registeredStrokes().contains({kChord.keyCode, kChord.modifiers}));
    // A tap and a hold of 600 ms must look the same: one key down and one key up, with no repeats
    // in between.
    for (int holdMs : {0, 600}) {
        SCOPED_TRACE(holdMs);
        // Leftovers from the first round would satisfy the poll before anything typed in the
        // second arrived.
        events.clear();
        type(kChord, holdMs);
        ASSERT_TRUE(pollUntil([this] { return events.size() >= 2; })) << events.size();
        EXPECT_EQ(events,
                  (std::vector<KeyEvent>{{KeyEventType::keyDown, KeyCodes::k, kControlOption},
                                         {KeyEventType::keyUp, KeyCodes::k, kControlOption}}));
    }
}

TEST_F(KGlobalAccelTapTest, AChordKWinHoldsIsReportedOnceAndLeftToIt) {
    publish({kChord, kKwinsChord});
    // Publishing again in another order must not repeat the report, so the list below holds KWin's
    // chord once.
    publish({kKwinsChord, kChord});
    EXPECT_EQ(unavailable, std::vector<KeyStroke>{kKwinsChord});
    EXPECT_EQ(tap->registeredStrokes(),
              (std::set<std::pair<int64_t, uint64_t>>{{kChord.keyCode, kChord.modifiers}}));
}

TEST_F(KGlobalAccelTapTest, ANewDocumentsChordsReplaceTheOldOnes) {
    const KeyStroke later{0x23 /* p */, kControlOption};
    publish({kChord});
    publish({later});
    // The replaced chord is typed first: were it still registered, its events would head the list
    // and the comparison would fail.
    type(kChord);
    type(later);
    ASSERT_TRUE(pollUntil([this] { return events.size() >= 2; }));
    EXPECT_EQ(events,
              (std::vector<KeyEvent>{{KeyEventType::keyDown, later.keyCode, kControlOption},
                                     {KeyEventType::keyUp, later.keyCode, kControlOption}}));
}

TEST_F(KGlobalAccelTapTest, ShortcutsAnEarlierRunLeftBehindNeitherFireNorHoldTheirChords) {
    // A run that ended without removing its action: Control+Option+K under another stroke's name.
    sd_bus* bus = nullptr;
    ASSERT_GE(sd_bus_open_user(&bus), 0);
    // The name says key 35, which is P, while the shortcut set below is K, so a cleanup that
    // trusted the name would look at the wrong chord.
    const char* stale = "orvex-key 35 786432";
    ASSERT_GE(
        sd_bus_call_method(bus, "org.kde.kglobalaccel", "/kglobalaccel", "org.kde.KGlobalAccel",
                           "doRegister", nullptr, nullptr, "as", 4, "orvex", stale, "Orvex", stale),
        0);
    ASSERT_GE(sd_bus_call_method(bus, "org.kde.kglobalaccel", "/kglobalaccel",
                                 "org.kde.KGlobalAccel", "setShortcut", nullptr, nullptr, "asaiu",
                                 4, "orvex", stale, "Orvex", stale, 1, kQtChord, 6u),
              0);
    sd_bus_flush_close_unref(bus);
    // Makes sure the leftover really holds the chord before the new tap is tried.
    ASSERT_EQ(shortcutsFor(kQtChord), 1);

    // The new tap is connected while the old one still exists; the assignment then releases the
    // old one.
    tap = kde::KGlobalAccelTap::connect(loop);
    tap->install({});
    publish({kChord});
    EXPECT_TRUE(unavailable.empty());
    EXPECT_EQ(tap->registeredStrokes(),
              (std::set<std::pair<int64_t, uint64_t>>{{kChord.keyCode, kChord.modifiers}}));
    // One action and not two: with the new tap's own registered, the leftover must have gone.
    EXPECT_EQ(shortcutsFor(kQtChord), 1);
}

TEST_F(KGlobalAccelTapTest, ADisabledRemovedOrDestroyedTapLeavesNoShortcutBehind) {
    struct Case {
        const char* name;
        // The functions capture the fixture and not the tap, so they act on whichever tap it holds
        // when they are called.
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
        // True only in the round after "destroyed", which leaves the pointer null; the other
        // rounds reuse the tap.
        if (!tap) {
            tap = kde::KGlobalAccelTap::connect(loop);
        }
        // After a round that disabled or removed the tap, installing and publishing must bring it
        // back, as the two asserts below require.
        tap->install({});
        publish({kChord});
        ASSERT_FALSE(tap->registeredStrokes().empty());
        // Without this, a chord that was never registered would pass for one that was released.
        ASSERT_EQ(shortcutsFor(kQtChord), 1);
        c.release();
        // The chord is free again for every program.
        EXPECT_EQ(shortcutsFor(kQtChord), 0);
    }
}

}  // namespace
}  // namespace orvex
