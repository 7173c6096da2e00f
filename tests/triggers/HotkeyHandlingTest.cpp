// Key presses on the simulated desktop through the manager's tap, carried out by the handler the
// engine uses, with its timers on the manual clock.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "HotkeyTestLaunchers.h"
#include "base/LoopDriver.h"
#include "platform/Accessibility.h"
#include "platform/fake/FakeDesktop.h"
#include "triggers/ContextHotkeyPolicy.h"
#include "triggers/HotkeyHandler.h"
#include "triggers/HotkeyManager.h"

namespace orvex {
namespace {

using namespace testing_hotkeys;
using namespace std::chrono_literals;
using fake::KeyOutcome;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// A launcher that fired and when, in milliseconds since the fixture was built. Clearing `fired`
// doesn't restart that count, so later expectations in a test include the time already spent.
struct Firing {
    EntityID launcherID;
    int64_t atMs;
    bool operator==(const Firing&) const = default;
};

void PrintTo(const Firing& f, std::ostream* out) {
    *out << "{" << f.launcherID << " at " << f.atMs << "ms}";
}

// Member order matters: the loop needs the clock, the fake platform fills in `desktop`, and the
// handler refers to the manager. Destruction runs in reverse, so the handler goes before the
// manager and loop it uses.
class HotkeyHandlingTest : public ::testing::Test {
  protected:
    ManualClock clock;
    RunLoop loop{clock};
    LoopDriver driver{loop, clock};
    std::shared_ptr<fake::FakeDesktop> desktop;
    Platform platform = fake::makeFakePlatform(loop, &desktop);
    std::shared_ptr<HotkeyManager> manager =
        HotkeyManager::create(loop, platform.keyboardTap, platform.accessibility);
    const MonotonicTime start = clock.now();

    ContextHotkeyPolicy policy;
    std::vector<Firing> fired;
    HotkeyHandler handler{loop, *manager, [this](EntityID id) { fireLauncher(id); }};

    // The ASSERT inside only leaves this function; a test whose tap failed to start would still
    // run on and fail at its expectations.
    void load(const std::vector<Launcher>& launchers) {
        handler.rebuild(launchers);
        ASSERT_TRUE(manager->start(
            [this](int64_t keycode, uint64_t flags, bool isKeyUp, bool isAutorepeat) {
                // `policy` is read anew at each key, so a test can change it halfway and affect
                // just the keys that follow.
                return handler.handleHotkey(policy, keycode, flags, isKeyUp, isAutorepeat);
            }));
    }

    void fireLauncher(EntityID id) {
        fired.push_back(
            {id,
             std::chrono::duration_cast<std::chrono::milliseconds>(clock.now() - start).count()});
    }

    // Presses the key now and releases it after `held`, with the keyboard repeating it every
    // 100 ms from 500 ms on, as a real keyboard does.
    void holdKey(int64_t keycode, Duration held) {
        desktop->keyDown(keycode);
        Duration elapsed{};
        // A repeat due exactly at the release is not sent. Holding for 1500 ms gives ten repeats,
        // from 500 to 1400 ms, and the last 100 ms pass before the key goes up; holding for 300 ms
        // gives none.
        for (Duration next = 500ms; next < held; next += 100ms) {
            driver.advance(next - elapsed);
            elapsed = next;
            desktop->autorepeat(keycode);
        }
        driver.advance(held - elapsed);
        desktop->keyUp(keycode);
        driver.runUntilIdle();
    }
};

TEST_F(HotkeyHandlingTest, SequencePauseOfHalfSecondStartsOver) {
    load({sequence(1, {ctrlK, bareA}), tap(2, bareA)});

    desktop->pressChord(KeyCodes::k, KeyFlags::control);
    driver.advance(499ms);
    desktop->pressChord(KeyCodes::a, 0);
    driver.runUntilIdle();
    EXPECT_THAT(fired, ElementsAre(Firing{1, 499}));

    desktop->pressChord(KeyCodes::k, KeyFlags::control);
    // One millisecond more than before reaches the limit: the buffered stroke is dropped and A
    // counts as a fresh single key, firing launcher 2 at 499 + 500 = 999 ms.
    driver.advance(500ms);
    desktop->pressChord(KeyCodes::a, 0);
    driver.runUntilIdle();
    EXPECT_THAT(fired, ElementsAre(Firing{1, 499}, Firing{2, 999}));
    EXPECT_THAT(manager->currentSequence(), IsEmpty());
}

TEST_F(HotkeyHandlingTest, TapAndHoldOnOneKey) {
    load({tap(1, bareK), hold(2, bareK, 1.f)});

    // A short press is a tap, fired at the release; the hold never comes.
    holdKey(KeyCodes::k, 300ms);
    driver.advance(2s);
    EXPECT_THAT(fired, ElementsAre(Firing{1, 300}));

    // A long press fires the hold on time despite the keyboard's repeats, and the tap launcher
    // still fires at the release.
    fired.clear();
    // The clock stands at 2300 ms here, after the 300 ms press and the 2 s wait. The one-second
    // hold is therefore due at 3300 and the release at 3800.
    holdKey(KeyCodes::k, 1500ms);
    EXPECT_THAT(fired, ElementsAre(Firing{2, 3300}, Firing{1, 3800}));
    // After the release no deferred tap or fired hold may remain, or the next press would begin
    // with stale state.
    EXPECT_EQ(handler.pressState(), HotkeyPressState{});
}

// A chord without repeat waits for its release, whereas F5 alone fires as it goes down. The
// deferred tap is found by key code, so losing Command before K doesn't lose the tap.
TEST_F(HotkeyHandlingTest, ChordTapFiresAtReleaseAndBareKeyAtPress) {
    load({tap(1, cmdK), tap(2, f5)});

    desktop->setModifierFlags(KeyFlags::command);
    desktop->keyDown(KeyCodes::k);
    driver.advance(200ms);
    EXPECT_THAT(fired, IsEmpty());
    desktop->setModifierFlags(0);  // the modifier goes up first; the tap still fires
    desktop->keyUp(KeyCodes::k);
    desktop->keyDown(KeyCodes::f5);
    driver.runUntilIdle();
    EXPECT_THAT(fired, ElementsAre(Firing{1, 200}, Firing{2, 200}));
    EXPECT_THAT(desktop->keyOutcomes(),
                ElementsAre(KeyOutcome::passed, KeyOutcome::swallowed, KeyOutcome::passed,
                            KeyOutcome::swallowed, KeyOutcome::swallowed));
}

TEST_F(HotkeyHandlingTest, RepeatEveryHalfSecondUntilTheKeyIsReleased) {
    // Repeating makes the Command chord fire at the press instead of the release. F5 gives no
    // delay and so gets the default of half a second.
    load({tap(1, f5, true), tap(2, cmdK, true, 0.f)});

    desktop->keyDown(KeyCodes::f5);
    driver.advance(1200ms);
    desktop->keyUp(KeyCodes::f5);
    driver.advance(2s);
    EXPECT_THAT(fired, ElementsAre(Firing{1, 0}, Firing{1, 500}, Firing{1, 1000}));

    fired.clear();
    desktop->setModifierFlags(KeyFlags::command);
    desktop->keyDown(KeyCodes::k);
    // The key is deliberately still down when the timers are checked: with a delay of 0 no repeat
    // timer may exist even then.
    driver.advance(2s);
    EXPECT_THAT(fired, ElementsAre(Firing{2, 3200})) << "a delay of 0 fires once";
    EXPECT_TRUE(handler.hotkeyRepeatTimers().empty());
}

TEST_F(HotkeyHandlingTest, BlockedKeysPassUnbufferedAndLeaveRepeatsRunning) {
    load({tap(1, f5, true), sequence(2, {ctrlK, bareA})});
    desktop->keyDown(KeyCodes::f5);
    driver.runUntilIdle();

    // From here the policy blocks every hotkey. The release of F5 then never reaches the step that
    // stops its repeat, which is why launcher 1 fires again at 500 ms, and Control-K is not
    // buffered as the start of the sequence.
    policy = ContextHotkeyPolicy{true, {}};
    desktop->keyUp(KeyCodes::f5);
    desktop->pressChord(KeyCodes::k, KeyFlags::control);
    driver.advance(500ms);
    EXPECT_THAT(fired, ElementsAre(Firing{1, 0}, Firing{1, 500}));
    EXPECT_THAT(manager->currentSequence(), IsEmpty());
    EXPECT_THAT(desktop->keyOutcomes(),
                ElementsAre(KeyOutcome::swallowed, KeyOutcome::passed, KeyOutcome::passed,
                            KeyOutcome::passed, KeyOutcome::passed, KeyOutcome::passed));
}

TEST_F(HotkeyHandlingTest, ReleaseOnlyChordNeedsTheModifierAtTheRelease) {
    load({onRelease(1, cmdK)});

    // This chord lets go of K while Command is still down, which gives the one expected firing.
    // The second press below drops Command first, so its key-up carries no modifier and matches
    // nothing.
    desktop->pressChord(KeyCodes::k, KeyFlags::command);
    desktop->setModifierFlags(KeyFlags::command);
    desktop->keyDown(KeyCodes::k);
    desktop->setModifierFlags(0);
    desktop->keyUp(KeyCodes::k);
    driver.runUntilIdle();
    EXPECT_THAT(fired, ElementsAre(Firing{1, 0}));
}

}  // namespace
}  // namespace orvex
