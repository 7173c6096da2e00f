/*
 * Tests the hotkey decisions as plain functions: launchers, typed strokes, the key event and, for
 * a release, the press state go in, and a list of steps plus a swallow flag comes out. Nothing is
 * fired and no timer runs, so each case is a row of data that `decide` feeds to the key-down or
 * key-up function. The steps are compared in order, because whoever carries them out would behave
 * differently if, say, a reset came after an append. One test body serves both tables, and a last
 * test covers the debug line.
 */
#include <gtest/gtest.h>

#include "HotkeyTestLaunchers.h"
#include "triggers/HotkeyMatcher.h"

namespace orvex {
namespace {

using namespace testing_hotkeys;
using namespace hotkey;

// The event side of a case. The three helpers below cover the combinations in use; a release is
// never marked as a repeat.
struct KeyPress {
    HotkeyStroke stroke;
    bool isKeyUp = false;
    bool isAutorepeat = false;
};
KeyPress down(HotkeyStroke stroke) {
    return {stroke, false, false};
}
// What a held key sends. It is kept apart from a first press because it must not restart a pending
// hold, though it does fire a bare tap again.
KeyPress repeatDown(HotkeyStroke stroke) {
    return {stroke, false, true};
}
KeyPress up(HotkeyStroke stroke) {
    return {stroke, true, false};
}

// One row of the tables. An empty buffer means that no sequence is under way before the key
// arrives.
struct MatchCase {
    // Becomes part of the test's name, so it must be unique within its table and use just letters,
    // digits and underscores.
    const char* name;
    // Their order counts: launchers sharing a stroke fire in the order they stand here, not by
    // identifier, so {2, 1} on F5 gives Fire 2 and then Fire 1.
    std::vector<Launcher> launchers;
    std::vector<HotkeyStroke> buffer;
    KeyPress press;
    // Read for releases only; `decide` does not pass it on for a key-down.
    HotkeyPressState state;
    // The steps in order, followed by whether the key is swallowed. The two are independent:
    // recording a passed key is a step too, and an autorepeat can be swallowed with nothing fired.
    HotkeyDecision expected;
};

// Without this GoogleTest would print the raw bytes of the struct when a case fails.
void PrintTo(const MatchCase& c, std::ostream* out) {
    *out << c.name;
}

// Picks the function by the direction of the key. The autorepeat mark goes only to the key-down
// side and the press state only to the key-up side.
HotkeyDecision decide(const MatchCase& c) {
    return c.press.isKeyUp ? HotkeyMatcher::keyUp(c.launchers, c.buffer, c.press.stroke, c.state)
                           : HotkeyMatcher::keyDown(c.launchers, c.buffer, c.press.stroke,
                                                    c.press.isAutorepeat);
}

class HotkeyMatcherTest : public ::testing::TestWithParam<MatchCase> {};

TEST_P(HotkeyMatcherTest, DecidesTheStepsOfTheKeyEvent) {
    const HotkeyDecision decision = decide(GetParam());
    // Both decisions are written out in words, because the difference is often a single step
    // within a longer list.
    EXPECT_EQ(decision, GetParam().expected)
        << "got      " << describe(decision) << "\nexpected " << describe(GetParam().expected);
}

// Ignored when strokes are compared, so adding it to a press must never change which launcher
// matches.
const uint64_t fn = KeyFlags::secondaryFn;
// Counts as a modifier like Command, unlike Fn. A hotkey recorded without it is missed while Caps
// Lock is on, and one recorded with it on a letter waits for the release as other chords do.
const uint64_t caps = KeyFlags::capsLock;
// Matches a hotkey recorded as plain Control-K. The expected append steps carry this very stroke,
// since strokes are buffered as they were pressed and compared without Fn later.
const HotkeyStroke ctrlKWithFn{KeyCodes::k, KeyFlags::control | fn};
// Both sequences begin with Control-K, so the first stroke decides nothing and the second picks
// the launcher: A for 1, V for 2. F5 continues neither and shows that such a key, after a reset,
// is tried again as a single stroke.
const std::vector<Launcher> twoSequences = {sequence(1, {ctrlK, bareA}),
                                            sequence(2, {ctrlK, bareV}), tap(3, f5)};

// Sequences are looked at before single strokes, and a complete one beats a longer one unless a
// release sequence is under way. A complete release sequence resets and refills the buffer so that
// the key-up finds all its strokes. A buffered stroke waits as long as the longest timeout among
// the sequences it still fits: after Control-K, 2 and 0.1 give 2, while the 5 of a Command-K
// sequence plays no part. A timeout of 0 becomes 0.5. For single strokes, a chord that doesn't
// repeat is deferred under its key code, "40" for K; bare keys fire at once unless a hold shares
// them.
INSTANTIATE_TEST_SUITE_P(
    KeyDown, HotkeyMatcherTest,
    ::testing::Values(
        MatchCase{"UnmatchedKeyPassesAndIsRecorded",
                  {tap(1, cmdK), notAHotkey(2)},
                  {},
                  down(bareA),
                  {},
                  {{RecordKeyPress{KeyCodes::a}}, false}},
        MatchCase{"SameSingleStrokeFiresEveryLauncherInStoredOrder",
                  {tap(2, f5), notAHotkey(5), tap(1, f5)},
                  {},
                  down(f5),
                  {},
                  {{Fire{2}, Fire{1}, RecordKeyPress{KeyCodes::f5}}, true}},
        MatchCase{"ChordWithoutRepeatWaitsForTheRelease",
                  {tap(1, cmdK)},
                  {},
                  down(cmdK),
                  {},
                  {{DeferTap{1, "40"}, RecordKeyPress{KeyCodes::k}}, true}},
        MatchCase{"ChordThatRepeatsFiresAtOnceAndStartsRepeating",
                  {tap(1, cmdK, true), tap(2, cmdK, true, 0.f)},
                  {},
                  down(cmdK),
                  {},
                  {{Fire{1}, StartRepeat{1, std::nullopt}, Fire{2}, StartRepeat{2, 0.f},
                    RecordKeyPress{KeyCodes::k}},
                   true}},
        MatchCase{"CapsLockOnMissesAHotkeyRecordedWithoutIt",
                  {tap(1, bareK)},
                  {},
                  down({KeyCodes::k, caps}),
                  {},
                  {{RecordKeyPress{KeyCodes::k}}, false}},
        MatchCase{"CapsLockRecordedCountsAsAModifier",
                  {tap(1, {KeyCodes::k, caps})},
                  {},
                  down({KeyCodes::k, caps | fn}),
                  {},
                  {{DeferTap{1, "40"}, RecordKeyPress{KeyCodes::k}}, true}},
        MatchCase{"FnNumericPadAndDeviceBitsNeverMatter",
                  {tap(1, f5)},
                  {},
                  down({KeyCodes::f5, fn | KeyFlags::numericPad | 0x108}),
                  {},
                  {{Fire{1}, RecordKeyPress{KeyCodes::f5}}, true}},
        MatchCase{"TapAndHoldOnOneKeyDeferTheTapsAndStartHolds",
                  {tap(1, bareK), hold(2, bareK, 1.f), tap(3, bareK)},
                  {},
                  down(bareK),
                  {},
                  {{CancelHoldTimers{}, ClearHoldFired{}, ClearDeferredTaps{}, DeferTap{1, "40"},
                    DeferTap{3, "40"}, StartHold{2, 1.0, HoldKind::withDeferredTaps},
                    RecordKeyPress{KeyCodes::k}},
                   true}},
        MatchCase{"HoldAloneStartsItsTimer",
                  {hold(2, cmdK, 0.5f), hold(4, bareK, 2.f)},
                  {},
                  down(cmdK),
                  {},
                  {{StartHold{2, 0.5, HoldKind::alone}, RecordKeyPress{KeyCodes::k}}, true}},
        MatchCase{"HoldOfZeroIsATap",
                  {hold(2, bareK, 0.f)},
                  {},
                  down(bareK),
                  {},
                  {{Fire{2}, RecordKeyPress{KeyCodes::k}}, true}},
        MatchCase{"AutorepeatLeavesPendingHoldsAlone",
                  {tap(1, bareK), hold(2, bareK, 1.f)},
                  {},
                  repeatDown(bareK),
                  {},
                  {{RecordKeyPress{KeyCodes::k}}, true}},
        MatchCase{"AutorepeatFiresABareTapAgain",
                  {tap(1, bareK)},
                  {},
                  repeatDown(bareK),
                  {},
                  {{Fire{1}, RecordKeyPress{KeyCodes::k}}, true}},
        MatchCase{"ReleaseOnlySingleDoesNothingOnKeyDown",
                  {onRelease(1, f5)},
                  {},
                  down(f5),
                  {},
                  {{RecordKeyPress{KeyCodes::f5}}, false}},
        MatchCase{"FirstStrokeOfSequencesIsBuffered",
                  twoSequences,
                  {},
                  down(ctrlK),
                  {},
                  {{AppendStroke{ctrlK}}, true}},
        MatchCase{"SequenceBeatsASingleStrokeOfItsFirstKey",
                  {tap(3, ctrlK), sequence(1, {ctrlK, bareA})},
                  {},
                  down(ctrlKWithFn),
                  {},
                  {{AppendStroke{ctrlKWithFn}}, true}},
        MatchCase{"SecondStrokeCompletesTheSequence",
                  twoSequences,
                  {ctrlKWithFn},
                  down(bareV),
                  {},
                  {{ResetSequence{}, Fire{2}}, true}},
        MatchCase{"KeyContinuingNoSequenceIsMatchedAgainAsASingleStroke",
                  twoSequences,
                  {ctrlK},
                  down(f5),
                  {},
                  {{ResetSequence{}, Fire{3}, RecordKeyPress{KeyCodes::f5}}, true}},
        MatchCase{"KeyContinuingNoSequenceMayStartOne",
                  twoSequences,
                  {ctrlK},
                  down(ctrlK),
                  {},
                  {{ResetSequence{}, AppendStroke{ctrlK}}, true}},
        MatchCase{"KeyContinuingNoSequenceAndMatchingNothingPasses",
                  twoSequences,
                  {ctrlK},
                  down(bareK),
                  {},
                  {{ResetSequence{}, RecordKeyPress{KeyCodes::k}}, false}},
        MatchCase{"LongerSequenceKeepsBufferingPastAShorterOne",
                  {sequence(1, {ctrlK, bareA, bareV}), sequence(2, {ctrlK, bareV})},
                  {ctrlK},
                  down(bareA),
                  {},
                  {{AppendStroke{bareA}}, true}},
        MatchCase{"CompleteAndLongerSequenceTogetherFireTheComplete",
                  {sequence(1, {ctrlK, bareA, bareV}), sequence(2, {ctrlK, bareA})},
                  {ctrlK},
                  down(bareA),
                  {},
                  {{ResetSequence{}, Fire{2}}, true}},
        MatchCase{"ReleaseSequenceInProgressTakesOverFromCompleteOnes",
                  {sequence(1, {ctrlK, bareA}), sequence(2, {ctrlK, bareA, bareV}, true)},
                  {ctrlK},
                  down(bareA),
                  {},
                  {{AppendStroke{bareA}}, true}},
        MatchCase{"CompleteReleaseSequenceRefillsTheBufferForTheKeyUp",
                  {sequence(1, {ctrlK, bareA}), sequence(2, {ctrlK, bareA}, true)},
                  {ctrlKWithFn},
                  down(bareA),
                  {},
                  {{ResetSequence{}, AppendStroke{ctrlKWithFn}, AppendStroke{bareA}}, true}},
        MatchCase{
            "ABufferedStrokeWaitsAsLongAsTheMostPatientSequenceItBegins",
            {waiting(sequence(1, {ctrlK, bareA}), 2), waiting(sequence(2, {ctrlK, bareV}), 0.1),
             waiting(sequence(3, {cmdK, bareV}), 5)},
            {},
            down(ctrlK),
            {},
            {{AppendStroke{ctrlK, 2}}, true}},
        MatchCase{"ATimeOutThatIsNoPauseWaitsHalfASecond",
                  {waiting(sequence(1, {ctrlK, bareA, bareV}), 0),
                   waiting(sequence(2, {ctrlK, bareV}), 9)},
                  {ctrlK},
                  down(bareA),
                  {},
                  {{AppendStroke{bareA, 0.5}}, true}},
        MatchCase{"ACompleteReleaseSequenceWaitsItsOwnTimeForTheKeyUp",
                  {waiting(sequence(1, {ctrlK, bareA}, true), 0.1)},
                  {ctrlK},
                  down(bareA),
                  {},
                  {{ResetSequence{}, AppendStroke{ctrlK, 0.1}, AppendStroke{bareA, 0.1}}, true}},
        MatchCase{"FirstReleaseSequenceInStoredOrderDecides",
                  {sequence(2, {ctrlK, bareA}, true), sequence(1, {ctrlK, bareA, bareV}, true)},
                  {ctrlK},
                  down(bareA),
                  {},
                  {{ResetSequence{}, AppendStroke{ctrlK}, AppendStroke{bareA}}, true}}),
    [](const auto& info) { return std::string(info.param.name); });

// Every release first cancels the hold timers, matched or not. Deferred taps fire only if the
// session key is the released key, and come out by identifier, so {3, 1} fires 1 and then 3; one
// that has already fired as a hold is skipped. Repeats stop by key code alone: releasing bare K
// stops launchers 1 and 3, whose chords use Command and Control. Release-only hotkeys are stricter
// and need the modifiers still down. With Control-K and A buffered, the release of A fires both
// the finished sequence 1 and the single key 2, but not 3, which still lacks V.
INSTANTIATE_TEST_SUITE_P(
    KeyUp, HotkeyMatcherTest,
    ::testing::Values(
        MatchCase{"UnmatchedReleaseStillCancelsHolds",
                  {tap(1, cmdK)},
                  {},
                  up(bareA),
                  {},
                  {{CancelHoldTimers{}, ClearHoldFired{}}, false}},
        MatchCase{
            "DeferredTapsOfTheKeyFireInIdentifierOrder",
            {},
            {},
            up(bareK),
            HotkeyPressState{.deferredTapLauncherIDs = {3, 1}, .deferredTapSessionKey = "40"},
            {{CancelHoldTimers{}, Fire{1}, Fire{3}, ClearDeferredTaps{}, ClearHoldFired{}}, true}},
        MatchCase{"TapStillFiresAfterTheHoldOfItsKeyFired",
                  {},
                  {},
                  up(bareK),
                  HotkeyPressState{.holdFiredLauncherIDs = {2},
                                   .deferredTapLauncherIDs = {1},
                                   .deferredTapSessionKey = "40"},
                  {{CancelHoldTimers{}, Fire{1}, ClearDeferredTaps{}, ClearHoldFired{}}, true}},
        MatchCase{"DeferredTapThatAlsoFiredAsHoldIsSkipped",
                  {},
                  {},
                  up(bareK),
                  HotkeyPressState{.holdFiredLauncherIDs = {1},
                                   .deferredTapLauncherIDs = {1},
                                   .deferredTapSessionKey = "40"},
                  {{CancelHoldTimers{}, ClearDeferredTaps{}, ClearHoldFired{}}, false}},
        MatchCase{"DeferredTapsOfAnotherKeyStay",
                  {},
                  {},
                  up(bareA),
                  HotkeyPressState{.deferredTapLauncherIDs = {1}, .deferredTapSessionKey = "40"},
                  {{CancelHoldTimers{}, ClearHoldFired{}}, false}},
        MatchCase{"RepeatsOfTheKeyStopWhateverTheModifiers",
                  {tap(1, cmdK, true), tap(2, bareA, true), tap(3, ctrlK, true), tap(4, bareK)},
                  {},
                  up(bareK),
                  {},
                  {{CancelHoldTimers{}, ClearHoldFired{}, StopRepeat{1}, StopRepeat{3}}, false}},
        MatchCase{"ReleaseOnlyChordMatchesTheKeyUpFlags",
                  {onRelease(1, cmdK), tap(2, cmdK)},
                  {},
                  up({KeyCodes::k, KeyFlags::command | fn}),
                  {},
                  {{CancelHoldTimers{}, ClearHoldFired{}, ResetSequence{}, Fire{1}}, true}},
        MatchCase{"ModifierReleasedBeforeTheKeyMissesTheReleaseOnlyChord",
                  {onRelease(1, cmdK)},
                  {},
                  up(bareK),
                  {},
                  {{CancelHoldTimers{}, ClearHoldFired{}}, false}},
        MatchCase{
            "ReleaseSequenceFiresWhenTheBufferHoldsItAll",
            {sequence(1, {ctrlK, bareA}, true), onRelease(2, bareA),
             sequence(3, {ctrlK, bareA, bareV}, true)},
            {ctrlKWithFn, bareA},
            up(bareA),
            {},
            {{CancelHoldTimers{}, ClearHoldFired{}, ResetSequence{}, Fire{1}, Fire{2}}, true}},
        MatchCase{"ReleaseSequenceNotCompleteDoesNotFire",
                  {sequence(1, {ctrlK, bareA, bareV}, true)},
                  {ctrlK, bareA},
                  up(bareA),
                  {},
                  {{CancelHoldTimers{}, ClearHoldFired{}}, false}}),
    [](const auto& info) { return std::string(info.param.name); });

// The function returns the text instead of writing it, with nullopt meaning that nothing is to be
// logged.
TEST(HotkeyMatcherDebugLineTest, OnlyKeyDownsWithAModifierAreLogged) {
    // The flags are printed as they arrived: 0x100108 is Command together with the device bits
    // 0x108, which matching ignores but the log keeps.
    EXPECT_EQ(HotkeyMatcher::debugLine(40, 0x100108, false),
              "handleHotkey: keycode=40 modifiers=0x100108 isKeyUp=false");
    // Caps Lock alone is enough for a line, in keeping with its being treated as a modifier in
    // matching.
    EXPECT_EQ(HotkeyMatcher::debugLine(96, KeyFlags::capsLock, false),
              "handleHotkey: keycode=96 modifiers=0x10000 isKeyUp=false");
    // The same key and flags as in the first check, so the direction alone suppresses the line.
    EXPECT_EQ(HotkeyMatcher::debugLine(40, 0x100108, true), std::nullopt);
    // Fn does not count as a modifier here either, so a function key pressed with it stays out of
    // the log.
    EXPECT_EQ(HotkeyMatcher::debugLine(96, KeyFlags::secondaryFn, false), std::nullopt);
}

}  // namespace
}  // namespace orvex
