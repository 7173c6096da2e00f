// Key presses on the simulated desktop through the manager's tap, decided by the index and
// carried out by a handler that owns the timers, as the engine's handler does.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>

#include "HotkeyTestLaunchers.h"
#include "base/LoopDriver.h"
#include "platform/Accessibility.h"
#include "platform/fake/FakeDesktop.h"
#include "triggers/ContextHotkeyPolicy.h"
#include "triggers/HotkeyIndex.h"
#include "triggers/HotkeyManager.h"

namespace orvex {
namespace {

using namespace testing_hotkeys;
using namespace std::chrono_literals;
using fake::KeyOutcome;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

struct Firing {
    EntityID launcherID;
    int64_t atMs;
    bool operator==(const Firing&) const = default;
};

void PrintTo(const Firing& f, std::ostream* out) {
    *out << "{" << f.launcherID << " at " << f.atMs << "ms}";
}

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

    HotkeyIndex index;
    ContextHotkeyPolicy policy;
    HotkeyPressState press;
    std::map<EntityID, TimerHandle> holdTimers;
    std::map<EntityID, TimerHandle> repeatTimers;
    std::vector<Firing> fired;

    void load(const std::vector<Launcher>& launchers) {
        index.rebuild(launchers);
        ASSERT_TRUE(manager->start(
            [this](int64_t keycode, uint64_t flags, bool isKeyUp, bool isAutorepeat) {
                return handle(keycode, flags, isKeyUp, isAutorepeat);
            }));
    }

    void TearDown() override {
        for (auto* timers : {&holdTimers, &repeatTimers}) {
            for (auto& [id, timer] : *timers) {
                timer.cancel();
            }
        }
    }

    bool handle(int64_t keycode, uint64_t flags, bool isKeyUp, bool isAutorepeat) {
        if (policy.shouldBlockHotkey(keycode, flags)) {
            return false;
        }
        if (manager->isSequenceTimedOut()) {
            manager->resetSequence();
        }
        const HotkeyStroke stroke{keycode, flags};
        const HotkeyDecision decision =
            isKeyUp ? index.keyUp(manager->currentSequence(), stroke, press)
                    : index.keyDown(manager->currentSequence(), stroke, isAutorepeat);
        for (const HotkeyStep& step : decision.steps) {
            carryOut(step);
        }
        return decision.swallow;
    }

    void carryOut(const HotkeyStep& step) {
        using namespace hotkey;
        if (press.apply(step)) {
            return;
        }
        if (std::holds_alternative<ResetSequence>(step)) {
            manager->resetSequence();
        } else if (const auto* append = std::get_if<AppendStroke>(&step)) {
            manager->appendSequenceStroke(append->stroke);
        } else if (const auto* record = std::get_if<RecordKeyPress>(&step)) {
            manager->recordKeyPress(record->keycode);
        } else if (const auto* fire = std::get_if<Fire>(&step)) {
            fireLauncher(fire->launcherID);
        } else if (const auto* repeat = std::get_if<StartRepeat>(&step)) {
            replace(repeatTimers, repeat->launcherID, std::nullopt);
            if (!repeat->repeatDelay || *repeat->repeatDelay > 0) {
                const EntityID id = repeat->launcherID;
                replace(
                    repeatTimers, id,
                    loop.scheduleRepeating(durationFromSeconds(repeat->repeatDelay.value_or(0.5)),
                                           [this, id] { fireLauncher(id); }));
            }
        } else if (const auto* stop = std::get_if<StopRepeat>(&step)) {
            replace(repeatTimers, stop->launcherID, std::nullopt);
        } else if (const auto* hold = std::get_if<StartHold>(&step)) {
            const EntityID id = hold->launcherID;
            const HoldKind kind = hold->kind;
            replace(holdTimers, id,
                    loop.asyncAfter(durationFromSeconds(hold->seconds), [this, id, kind] {
                        press.holdFired(id, kind);
                        fireLauncher(id);
                    }));
        } else if (std::holds_alternative<CancelHoldTimers>(step)) {
            for (auto& [id, timer] : holdTimers) {
                timer.cancel();
            }
            holdTimers.clear();
        }
    }

    static void replace(std::map<EntityID, TimerHandle>& timers, EntityID id,
                        std::optional<TimerHandle> timer) {
        if (auto old = timers.find(id); old != timers.end()) {
            old->second.cancel();
            timers.erase(old);
        }
        if (timer) {
            timers.emplace(id, *timer);
        }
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
    holdKey(KeyCodes::k, 1500ms);
    EXPECT_THAT(fired, ElementsAre(Firing{2, 3300}, Firing{1, 3800}));
    EXPECT_EQ(press, HotkeyPressState{});
}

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
    load({tap(1, f5, true), tap(2, cmdK, true, 0.f)});

    desktop->keyDown(KeyCodes::f5);
    driver.advance(1200ms);
    desktop->keyUp(KeyCodes::f5);
    driver.advance(2s);
    EXPECT_THAT(fired, ElementsAre(Firing{1, 0}, Firing{1, 500}, Firing{1, 1000}));

    fired.clear();
    desktop->setModifierFlags(KeyFlags::command);
    desktop->keyDown(KeyCodes::k);
    driver.advance(2s);
    EXPECT_THAT(fired, ElementsAre(Firing{2, 3200})) << "a delay of 0 fires once";
    EXPECT_TRUE(repeatTimers.empty());
}

TEST_F(HotkeyHandlingTest, BlockedKeysPassUnbufferedAndLeaveRepeatsRunning) {
    load({tap(1, f5, true), sequence(2, {ctrlK, bareA})});
    desktop->keyDown(KeyCodes::f5);
    driver.runUntilIdle();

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
