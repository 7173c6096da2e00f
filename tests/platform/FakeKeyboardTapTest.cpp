/*
 * Checks how simulated key presses reach an installed keyboard tap and what becomes of them. Keys
 * typed through desktop, or posted through the input synthesizer, wait on the main loop; when it
 * runs, the tap's handler sees each one and decides whether to swallow it. The fixture's handler
 * keeps what it saw, and the desktop keeps an outcome per key: passed, swallowed, or untapped when
 * no working tap was there. Tests therefore run the loop at chosen points, because the state of
 * the tap at delivery decides the outcome.
 */
#include "FakeDesktopFixture.h"

namespace orvex::fake {
namespace {

using ::testing::ElementsAre;

class FakeKeyboardTapTest : public FakeDesktopFixture {
  protected:
    // Each event the handler was given, in order, whether it was swallowed or passed on.
    std::vector<KeyEvent> seen;
    // Swallows the K key only, like a hotkey handler with one Command+K launcher.
    KeyboardTapHandlers swallowingK() {
        return {[this](const KeyEvent& event) {
                    seen.push_back(event);
                    // Returning true swallows the event. Both the press and the release of K are
                    // taken, while changes of modifiers go through.
                    return event.keyCode == KeyCodes::k && event.type != KeyEventType::flagsChanged;
                },
                {}};
    }
};

TEST_F(FakeKeyboardTapTest, ChordArrivesOnTheLoopInKeyboardOrderAndSwallowingIsRecorded) {
    ASSERT_TRUE(platform.keyboardTap->install(swallowingK()));

    // One chord makes six events: shift down, command down, K down, K up, shift up, command up.
    // The flags are those after each change, so releasing shift leaves command set and releasing
    // command leaves 0.
    desktop->pressChord(KeyCodes::k, KeyFlags::command | KeyFlags::shift);
    EXPECT_TRUE(seen.empty()) << "events must wait for the main loop";
    runLoop();

    const uint64_t both = KeyFlags::command | KeyFlags::shift;
    EXPECT_THAT(
        seen, ElementsAre(KeyEvent{KeyEventType::flagsChanged, KeyCodes::shift, KeyFlags::shift},
                          KeyEvent{KeyEventType::flagsChanged, KeyCodes::command, both},
                          KeyEvent{KeyEventType::keyDown, KeyCodes::k, both},
                          KeyEvent{KeyEventType::keyUp, KeyCodes::k, both},
                          KeyEvent{KeyEventType::flagsChanged, KeyCodes::shift, KeyFlags::command},
                          KeyEvent{KeyEventType::flagsChanged, KeyCodes::command, 0}));
    EXPECT_THAT(desktop->keyOutcomes(),
                ElementsAre(KeyOutcome::passed, KeyOutcome::passed, KeyOutcome::swallowed,
                            KeyOutcome::swallowed, KeyOutcome::passed, KeyOutcome::passed));
    // The desktop's own flags are back to none, so a chord leaves no modifier held for the next
    // one.
    EXPECT_EQ(desktop->modifierFlags(), 0u);
}

TEST_F(FakeKeyboardTapTest, HeldKeyRepeatsUntilReleased) {
    ASSERT_TRUE(platform.keyboardTap->install(swallowingK()));
    desktop->keyDown(KeyCodes::a);
    desktop->autorepeat(KeyCodes::a);
    desktop->keyUp(KeyCodes::a);
    desktop->autorepeat(KeyCodes::a);  // no longer held: nothing happens
    runLoop();

    // Press, one repeat and release. The second repeat came after the release and added nothing.
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_FALSE(seen[0].isAutorepeat);
    EXPECT_TRUE(seen[1].isAutorepeat);
    EXPECT_EQ(seen[2].type, KeyEventType::keyUp);
    EXPECT_TRUE(desktop->heldKeys().empty());
}

TEST_F(FakeKeyboardTapTest, DisabledTapMissesKeysUntilItsOwnerReenablesIt) {
    std::vector<TapDisabledReason> disabled;
    auto handlers = swallowingK();
    handlers.onTapDisabled = [&](TapDisabledReason reason) { disabled.push_back(reason); };
    ASSERT_TRUE(platform.keyboardTap->install(handlers));

    // The owner learns of this through the loop as well. The tap stays installed but is off, so
    // the K press that follows is untapped and never reaches the handler.
    desktop->disableKeyboardTap(TapDisabledReason::timeout);
    desktop->keyDown(KeyCodes::k);
    runLoop();
    EXPECT_THAT(disabled, ElementsAre(TapDisabledReason::timeout));
    EXPECT_FALSE(platform.keyboardTap->isEnabled());
    EXPECT_TRUE(platform.keyboardTap->isInstalled());

    platform.keyboardTap->setEnabled(true);
    // The release is swallowed although the press was missed: each event is judged by itself.
    desktop->keyUp(KeyCodes::k);
    runLoop();
    EXPECT_THAT(desktop->keyOutcomes(), ElementsAre(KeyOutcome::untapped, KeyOutcome::swallowed));
}

TEST_F(FakeKeyboardTapTest, InstallFailsWithoutAccessibilityAndSucceedsOnceGranted) {
    desktop->setPermission(Permission::accessibility, false);
    // A failed install leaves nothing behind, and the later one needs a new call after the
    // permission is granted.
    EXPECT_FALSE(platform.keyboardTap->install(swallowingK()));
    EXPECT_FALSE(platform.keyboardTap->isInstalled());
    EXPECT_FALSE(platform.accessibility->isTrusted());

    desktop->setPermission(Permission::accessibility, true);
    EXPECT_TRUE(platform.keyboardTap->install(swallowingK()));
}

TEST_F(FakeKeyboardTapTest, RevokingAPermissionLeavesTheTapBlindUntilItIsGrantedAgain) {
    ASSERT_TRUE(platform.keyboardTap->install(swallowingK()));
    // Either permission alone is enough to blind the tap. Each pass gives one untapped press and
    // one swallowed release, with no new install between them.
    for (Permission permission : {Permission::accessibility, Permission::inputMonitoring}) {
        desktop->setPermission(permission, false);
        desktop->keyDown(KeyCodes::k);
        // Delivers the press while the permission is still missing. If the loop ran only after the
        // grant, the working tap would get it.
        runLoop();
        desktop->setPermission(permission, true);
        desktop->keyUp(KeyCodes::k);
        runLoop();
    }
    EXPECT_TRUE(platform.keyboardTap->isInstalled());
    EXPECT_THAT(desktop->keyOutcomes(), ElementsAre(KeyOutcome::untapped, KeyOutcome::swallowed,
                                                    KeyOutcome::untapped, KeyOutcome::swallowed));
}

TEST_F(FakeKeyboardTapTest, RemovedTapNoLongerSeesKeysAlreadyTyped) {
    ASSERT_TRUE(platform.keyboardTap->install(swallowingK()));
    desktop->keyDown(KeyCodes::k);
    // The press is still waiting on the loop when the tap goes away, so its outcome is untapped
    // and the handler is not called.
    platform.keyboardTap->remove();
    runLoop();

    EXPECT_TRUE(seen.empty());
    EXPECT_THAT(desktop->keyOutcomes(), ElementsAre(KeyOutcome::untapped));
}

TEST_F(FakeKeyboardTapTest, PostedKeysPassThroughTheTapMarkedSyntheticUnlessUntrusted) {
    ASSERT_TRUE(platform.keyboardTap->install(swallowingK()));
    platform.inputSynthesizer->pressKey(KeyCodes::v, KeyFlags::command);
    runLoop();
    // One press and one release. The command flag travels on the key events themselves, with no
    // separate modifier events.
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_TRUE(seen[0].isSynthetic);
    EXPECT_EQ(seen[0].flags, KeyFlags::command);

    desktop->setPermission(Permission::accessibility, false);
    platform.inputSynthesizer->pressKey(KeyCodes::v, 0);
    runLoop();
    // Still the two events from before: without the accessibility permission, posted keys are
    // dropped and journaled as such instead of reaching the tap.
    EXPECT_EQ(seen.size(), 2u);
    // Each posted key has two lines, one when it is posted and one when the loop delivers it. Both
    // posts come before the first delivery.
    EXPECT_THAT(desktop->journalLines(),
                ElementsAre("post-key keyDown 9 flags=0x100000 synthetic",
                            "post-key keyUp 9 flags=0x100000 synthetic",
                            "key keyDown 9 flags=0x100000 synthetic passed",
                            "key keyUp 9 flags=0x100000 synthetic passed",
                            "input-dropped key keyDown 9 flags=0x0 synthetic",
                            "input-dropped key keyUp 9 flags=0x0 synthetic"));
}

}  // namespace
}  // namespace orvex::fake
