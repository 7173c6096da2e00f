/*
 * Drives the hotkey manager against a simulated desktop and a manual clock. Keys go from the
 * desktop through the keyboard tap to the handler given to `start`, whose answer decides whether
 * they are swallowed, and the desktop notes the outcome of each. Around that path the tests cover
 * the tap's life: being refused for lack of a permission, polled for, disabled by the system,
 * suspended, stopped and destroyed. The manager also keeps the typed strokes and the last key with
 * their times, and this part works without a tap.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "base/LoopDriver.h"
#include "platform/Accessibility.h"
#include "platform/Platform.h"
#include "platform/fake/FakeDesktop.h"
#include "triggers/HotkeyManager.h"

namespace orvex {
namespace {

using fake::KeyOutcome;
using fake::Permission;
using ::testing::ElementsAre;
using namespace std::chrono_literals;

// One call of the handler with exactly the arguments it got, so that missing, extra and reordered
// calls all show up.
struct HandledKey {
    int64_t keycode;
    uint64_t flags;
    bool isKeyUp;
    bool isAutorepeat = false;
    bool operator==(const HandledKey&) const = default;
};

class HotkeyManagerTest : public ::testing::Test {
  protected:
    // The clock and loop come first because the platform and manager are built on them, and
    // `desktop` comes before `platform`, whose factory fills it in.
    ManualClock clock;
    RunLoop loop{clock};
    LoopDriver driver{loop, clock};
    std::shared_ptr<fake::FakeDesktop> desktop;
    Platform platform = fake::makeFakePlatform(loop, &desktop);
    std::shared_ptr<HotkeyManager> manager =
        HotkeyManager::create(loop, platform.keyboardTap, platform.accessibility);
    std::vector<HandledKey> handled;

    // Swallows K whatever the modifiers, like a handler with a K hotkey; passes everything else.
    HotkeyManager::Handler swallowingK() {
        return [this](int64_t keycode, uint64_t flags, bool isKeyUp, bool isAutorepeat) {
            handled.push_back({keycode, flags, isKeyUp, isAutorepeat});
            // True asks the tap to swallow the key. Both directions of K get the same answer, so
            // no lone key-up slips through while the tap is active.
            return keycode == KeyCodes::k;
        };
    }
    void runLoop() { driver.runUntilIdle(); }
};

TEST_F(HotkeyManagerTest, StartInstallsTheTapAndSwallowsWhatTheHandlerAsksFor) {
    ASSERT_TRUE(manager->start(swallowingK()));
    EXPECT_TRUE(manager->isActive());
    EXPECT_TRUE(desktop->isKeyboardTapInstalled());
    // A second start must not install a second tap: the handler calls below would then be doubled.
    EXPECT_TRUE(manager->start(swallowingK())) << "an installed tap counts as started";

    // A chord is four events: modifiers on, key down, key up, modifiers off. With the two of A
    // that makes the six outcomes checked below.
    desktop->pressChord(KeyCodes::k, KeyFlags::command);
    desktop->keyDown(KeyCodes::a);
    desktop->keyUp(KeyCodes::a);
    runLoop();

    // Modifier changes never reach the handler and always pass.
    EXPECT_THAT(handled,
                ElementsAre(HandledKey{KeyCodes::k, KeyFlags::command, false},
                            HandledKey{KeyCodes::k, KeyFlags::command, true},
                            HandledKey{KeyCodes::a, 0, false}, HandledKey{KeyCodes::a, 0, true}));
    EXPECT_THAT(desktop->keyOutcomes(),
                ElementsAre(KeyOutcome::passed, KeyOutcome::swallowed, KeyOutcome::swallowed,
                            KeyOutcome::passed, KeyOutcome::passed, KeyOutcome::passed));
}

TEST_F(HotkeyManagerTest, ModifierChangesAreTrackedAndRawFlagsReachTheHandler) {
    ASSERT_TRUE(manager->start(swallowingK()));
    // Caps Lock and Fn are included to show that the manager hands flags on unmasked; deciding
    // which of them matter is left to the matching.
    const uint64_t flags = KeyFlags::capsLock | KeyFlags::secondaryFn | KeyFlags::shift;
    desktop->setModifierFlags(flags);
    runLoop();
    EXPECT_EQ(manager->currentModifiers(), flags);

    desktop->keyDown(KeyCodes::f5);
    desktop->autorepeat(KeyCodes::f5);
    runLoop();
    // Auto-repeat downs are delivered like the first one, marked.
    EXPECT_THAT(handled, ElementsAre(HandledKey{KeyCodes::f5, flags, false, false},
                                     HandledKey{KeyCodes::f5, flags, false, true}));

    desktop->setModifierFlags(0);
    runLoop();
    EXPECT_EQ(manager->currentModifiers(), 0u);
}

TEST_F(HotkeyManagerTest, AccessibilityRetryInstallsTheTapOnceThePermissionIsGranted) {
    desktop->setPermission(Permission::accessibility, false);
    int recovered = 0;
    // Counts the notifications, as this callback has to come once for a recovery and not again on
    // later ticks.
    manager->onRecoveredAfterAccessibilityGrant = [&] { ++recovered; };

    EXPECT_FALSE(manager->start(swallowingK()));
    EXPECT_FALSE(manager->isActive());
    EXPECT_TRUE(manager->isRetryingAccessibility());
    EXPECT_FALSE(manager->start(swallowingK()));
    EXPECT_EQ(loop.activeTimerCount(), 1u) << "a second failed start adds no second poll";

    // The times fit a poll every three seconds, at 3, 6 and 9 s. The permission comes at 7 s, so
    // the tap is still missing at 8.999 s and is there at 9 s.
    driver.advance(6s);
    EXPECT_FALSE(manager->isActive());

    // Granted between two polls: the tap comes with the next tick, not before it.
    driver.advance(1s);
    desktop->setPermission(Permission::accessibility, true);
    driver.advance(1999ms);
    EXPECT_FALSE(manager->isActive());
    driver.advance(1ms);
    EXPECT_TRUE(manager->isActive());
    EXPECT_EQ(recovered, 1);
    EXPECT_FALSE(manager->isRetryingAccessibility());
    EXPECT_EQ(loop.activeTimerCount(), 0u);

    desktop->keyDown(KeyCodes::k);
    // Ten further seconds would expose a poll that went on after success.
    driver.advance(10s);
    EXPECT_EQ(recovered, 1);
    EXPECT_THAT(desktop->keyOutcomes(), ElementsAre(KeyOutcome::swallowed));
}

TEST_F(HotkeyManagerTest, RefusalWhileTrustedStartsNoRetry) {
    // Here accessibility is granted and a different permission is missing. Polling for
    // accessibility couldn't help, so a refused start leaves no timer behind.
    desktop->setPermission(Permission::inputMonitoring, false);
    EXPECT_FALSE(manager->start(swallowingK()));
    EXPECT_FALSE(manager->isRetryingAccessibility());
    EXPECT_EQ(loop.activeTimerCount(), 0u);
}

TEST_F(HotkeyManagerTest, RetryWaitsForAHandlerAndStopEndsIt) {
    desktop->setPermission(Permission::accessibility, false);
    // The failed start begins polling even with a null handler, and a granted permission doesn't
    // end it while there is no handler. It takes `stop` to do so.
    EXPECT_FALSE(manager->start(nullptr));
    desktop->setPermission(Permission::accessibility, true);
    driver.advance(3s);
    EXPECT_FALSE(manager->isActive()) << "without a handler there is nothing to install for";
    EXPECT_TRUE(manager->isRetryingAccessibility());

    manager->stop();
    EXPECT_FALSE(manager->isRetryingAccessibility());
    EXPECT_EQ(loop.activeTimerCount(), 0u);
}

TEST_F(HotkeyManagerTest, DestroyingTheManagerEndsTheRetryAndLetsEveryKeyPass) {
    desktop->setPermission(Permission::accessibility, false);
    EXPECT_FALSE(manager->start(swallowingK()));
    // The fixture's pointer is the sole one held here, so the reset destroys the manager, and its
    // poll timer has to go with it.
    manager.reset();
    EXPECT_EQ(loop.activeTimerCount(), 0u);

    auto other = HotkeyManager::create(loop, platform.keyboardTap, platform.accessibility);
    desktop->setPermission(Permission::accessibility, true);
    ASSERT_TRUE(other->start(swallowingK()));
    // Unlike after `stop`, the key's outcome below is `passed` and not `untapped`: the tap still
    // sees the key but no longer has a handler to ask.
    other.reset();
    desktop->keyDown(KeyCodes::k);
    runLoop();
    EXPECT_THAT(desktop->keyOutcomes(), ElementsAre(KeyOutcome::passed));
    EXPECT_TRUE(handled.empty());
}

TEST_F(HotkeyManagerTest, TapDisabledBySystemIsReenabledAtOnce) {
    ASSERT_TRUE(manager->start(swallowingK()));
    for (auto reason : {TapDisabledReason::timeout, TapDisabledReason::userInput}) {
        desktop->disableKeyboardTap(reason);
        // The key is pressed before the loop runs again and must be swallowed all the same, so the
        // tap can't wait for a later tick to be enabled.
        desktop->keyDown(KeyCodes::k);
        runLoop();
        EXPECT_TRUE(desktop->isKeyboardTapEnabled());
    }
    EXPECT_THAT(desktop->keyOutcomes(), ElementsAre(KeyOutcome::swallowed, KeyOutcome::swallowed));
}

TEST_F(HotkeyManagerTest, SuspendKeepsTheTapInstalledButLetsKeysBy) {
    manager->suspend();  // without a tap: nothing happens
    manager->resume();
    EXPECT_FALSE(manager->isActive());

    ASSERT_TRUE(manager->start(swallowingK()));
    manager->suspend();
    EXPECT_TRUE(manager->isActive());
    desktop->keyDown(KeyCodes::k);
    // The loop has to run before `resume`, so that the key-down is dealt with while the tap is
    // suspended.
    runLoop();
    manager->resume();
    desktop->keyUp(KeyCodes::k);
    runLoop();
    EXPECT_THAT(desktop->keyOutcomes(), ElementsAre(KeyOutcome::untapped, KeyOutcome::swallowed));
}

TEST_F(HotkeyManagerTest, StopRemovesTheTapAndKeepsTheStrokeBuffer) {
    ASSERT_TRUE(manager->start(swallowingK()));
    // The buffer belongs to the manager and not to the tap. Stopping leaves it as it is; clearing
    // it takes `resetSequence`.
    manager->appendSequenceStroke({KeyCodes::k, KeyFlags::control});
    manager->stop();
    EXPECT_FALSE(manager->isActive());
    EXPECT_FALSE(desktop->isKeyboardTapInstalled());
    EXPECT_EQ(manager->currentSequence().size(), 1u);

    desktop->keyDown(KeyCodes::k);
    runLoop();
    EXPECT_THAT(desktop->keyOutcomes(), ElementsAre(KeyOutcome::untapped));
    EXPECT_TRUE(handled.empty());
}

TEST_F(HotkeyManagerTest, PauseBetweenStrokesIsJudgedAgainstTheTimeout) {
    struct Case {
        const char* name;
        Duration pause;
        std::optional<double> timeout;
        bool timedOut;
    };
    // Without a given timeout the default of half a second applies. The limit itself counts as too
    // late: 499 ms is in time and 500 ms is not, and the same goes for 200 ms against a given 0.2.
    const Case cases[] = {
        {"JustUnderHalfSecond", 499ms, std::nullopt, false},
        {"ExactlyHalfSecond", 500ms, std::nullopt, true},
        {"LongPause", 3s, std::nullopt, true},
        {"GivenTimeoutShorter", 200ms, 0.2, true},
        {"GivenTimeoutLonger", 900ms, 1.0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The clock runs on from case to case, so a stroke left by the previous one would make the
        // empty-buffer check below meaningless.
        manager->resetSequence();
        EXPECT_FALSE(manager->isSequenceTimedOut(c.timeout)) << "an empty buffer never times out";
        manager->appendSequenceStroke({KeyCodes::k, KeyFlags::control});
        driver.advance(c.pause);
        EXPECT_EQ(manager->isSequenceTimedOut(c.timeout), c.timedOut);
    }
}

TEST_F(HotkeyManagerTest, EveryAppendRestartsTheSequenceClock) {
    manager->appendSequenceStroke({KeyCodes::k, KeyFlags::control});
    driver.advance(400ms);
    manager->appendSequenceStroke({KeyCodes::a, 0});
    // 800 ms have passed since the first stroke but 400 ms since the second, and just the latter
    // is held against the half second.
    driver.advance(400ms);
    EXPECT_FALSE(manager->isSequenceTimedOut());
    EXPECT_THAT(
        manager->currentSequence(),
        ElementsAre(HotkeyStroke{KeyCodes::k, KeyFlags::control}, HotkeyStroke{KeyCodes::a, 0}));

    // A new default applies at once to the pause already running: 400 ms is now beyond 300.
    manager->setDefaultSequenceTimeout(0.3);
    EXPECT_TRUE(manager->isSequenceTimedOut());

    manager->resetSequence();
    EXPECT_TRUE(manager->currentSequence().empty());
    EXPECT_FALSE(manager->isSequenceTimedOut());
    EXPECT_EQ(manager->checkDoubleKey(KeyCodes::a), std::nullopt) << "reset forgets the last key";
}

TEST_F(HotkeyManagerTest, DoubleKeyAnswersTheLastKeyWithinHalfASecond) {
    EXPECT_EQ(manager->checkDoubleKey(KeyCodes::a), std::nullopt);
    manager->recordKeyPress(KeyCodes::k);
    driver.advance(499ms);
    // The argument is not compared with the last key.
    EXPECT_EQ(manager->checkDoubleKey(KeyCodes::a), KeyCodes::k);
    // This brings the pause to 500 ms, where even the same key is no longer reported.
    driver.advance(1ms);
    EXPECT_EQ(manager->checkDoubleKey(KeyCodes::k), std::nullopt);

    // Appending a stroke also counts as the last key press, without a separate call to
    // `recordKeyPress`.
    manager->appendSequenceStroke({KeyCodes::v, KeyFlags::command});
    EXPECT_EQ(manager->checkDoubleKey(KeyCodes::v), KeyCodes::v);
}

}  // namespace
}  // namespace orvex
