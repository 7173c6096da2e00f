// Hotkeys typed on the simulated desktop reach the engine through its keyboard tap and fire the
// shortcuts of their launchers, with every pause measured on the manual clock.
#include <algorithm>
#include <map>
#include <sstream>

#include "OXEngineFixture.h"
#include "platform/KeyEvent.h"
#include "triggers/HotkeyManager.h"

namespace orvex::engine_test {
namespace {

using namespace std::chrono_literals;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::Not;
using ::testing::SizeIs;

// Turns typed scripts into short strings that can be compared at a glance: bind() fills the
// document, makeEngine() starts the engine on it, play() types, and fired() and outcomes() tell
// what the shortcuts and the keys did. Both results cover the whole test so far, not just the last
// play().
class OXEngineHotkeysTest : public OXEngineFixture {
  protected:
    // Taken when the fixture is constructed, before any script moves the clock, so it is the zero
    // of the times in fired().
    const WallTime begin = clock.wallNow();

    // A launcher with the trigger and a shortcut named `name` that it fires.
    void bind(const std::string& name, HotkeyTrigger trigger) {
        const EntityID launcher = addLauncher(std::move(trigger));
        addShortcut(name, {addAction(name)}, {{launcher, true}});
    }

    // Plays a script of words: "[cmd+caps]" changes the held modifiers to those named ("[]" lets
    // all go), "+k" and "-k" press and release a key, "k" does both, "250ms" lets time pass.
    void play(const std::string& script) {
        // Both tables are read with at(), which throws on an unknown name: a misspelt key or
        // modifier fails the test instead of being skipped.
        static const std::map<std::string, int64_t> keys = {
            {"a", KeyCodes::a}, {"k", KeyCodes::k}, {"f5", KeyCodes::f5}};
        static const std::map<std::string, uint64_t> modifiers = {{"caps", KeyFlags::capsLock},
                                                                  {"ctrl", KeyFlags::control},
                                                                  {"cmd", KeyFlags::command},
                                                                  {"fn", KeyFlags::secondaryFn}};
        std::istringstream words(script);
        for (std::string word; words >> word;) {
            if (word.front() == '[') {
                uint64_t flags = 0;
                // Strips the brackets and splits at '+': "[cmd+caps]" gives "cmd" and "caps". For
                // "[]" nothing is left to split, so the flags stay 0 and all modifiers are let go.
                std::istringstream names(word.substr(1, word.size() - 2));
                for (std::string name; std::getline(names, name, '+');) {
                    flags |= modifiers.at(name);
                }
                // The flags replace the held set rather than add to it, so a modifier that is to
                // stay down must be named again.
                desktop->setModifierFlags(flags);
            } else if (word.ends_with("ms")) {
                // stoi stops at the first character that is no digit, so "250ms" reads as 250.
                driver.advance(std::chrono::milliseconds(std::stoi(word)));
            } else if (word.front() == '+') {
                desktop->keyDown(keys.at(word.substr(1)));
            } else if (word.front() == '-') {
                desktop->keyUp(keys.at(word.substr(1)));
            } else {
                // No time passes between the two, so a press and its release carry the same clock
                // time.
                desktop->keyDown(keys.at(word));
                desktop->keyUp(keys.at(word));
            }
        }
        // Runs what the last words left queued, so the caller can check results right away even
        // when the script does not end in a pause.
        driver.runUntilIdle();
    }

    // The shortcuts that fired, oldest first, as "name@ms" from the start of the test.
    std::string fired() const {
        std::string text;
        const auto& entries = engine->executionLog().entries();
        // The log is newest first, so it is walked backwards. Shortcuts fired in the same
        // millisecond keep the order in which they were logged, as in "one@0 two@0".
        for (auto entry = entries.rbegin(); entry != entries.rend(); ++entry) {
            // The log also holds the engine's own messages; only the entry that marks a firing
            // counts here.
            if (entry->message == "Triggered") {
                const auto ms =
                    std::chrono::duration_cast<std::chrono::milliseconds>(entry->date - begin);
                text += (text.empty() ? "" : " ") + entry->shortcutName + "@" +
                        std::to_string(ms.count());
            }
        }
        return text;
    }

    // What became of each key down and key up, modifier changes left out: S swallowed, P passed.
    std::string outcomes() const {
        std::string text;
        for (const auto& delivered : desktop->journal().of<fake::journal::KeyDelivered>()) {
            // Modifier changes are journalled as key events too. Without them the string has one
            // letter for each key press or release of the script: "[ctrl] k []" gives two letters,
            // not four.
            if (delivered.event.type != KeyEventType::flagsChanged) {
                text += delivered.outcome == fake::KeyOutcome::swallowed ? 'S' : 'P';
            }
        }
        return text;
    }

    // A context that switches every hotkey off while Mail is in front.
    void switchHotkeysOffInMail() {
        // Written straight into the store because addContext() takes no rules. Like the other
        // additions it has to come before makeEngine().
        store.contexts.push_back(
            Context{.id = store.takeNextID(EntityKind::context),
                    .condition = ContextCondition::applicationFrontmost,
                    .applicationPath = "/apps/Mail",
                    .rules = {ContextRule{.kind = ContextRuleKind::hotkeyExclusion}}});
    }

    // Only the path is filled in; it is what the context above is matched by.
    static AppInfo app(const std::string& path) {
        AppInfo info;
        info.bundleURL = path;
        return info;
    }
};

// One row of the table: hotkeys by shortcut name, in the order they are bound, the script for
// play(), and the exact strings expected from fired() and outcomes().
struct KeyCase {
    std::string name;
    std::vector<std::pair<std::string, HotkeyTrigger>> hotkeys;
    std::string script;
    std::string fired;
    std::string outcomes;
};

// GoogleTest finds this by argument lookup, so it has to stay in the namespace of KeyCase. It
// makes a failing case print its name and script.
void PrintTo(const KeyCase& c, std::ostream* out) {
    *out << c.name << ": " << c.script;
}

// The second stroke asks for no modifier, so scripts send "[]" before the a. No time-out is set
// here, which leaves the default of half a second.
const HotkeyTrigger ctrlKThenA{.keycode = KeyCodes::k,
                               .modifiers = KeyFlags::control,
                               .secondKeycode = KeyCodes::a,
                               .secondModifiers = 0};

// Ctrl+K then A with its own time-out, written with a second key or with a list of strokes.
HotkeyTrigger ctrlKThenAWaiting(double seconds, bool asStrokeList = false) {
    HotkeyTrigger trigger = ctrlKThenA;
    trigger.sequenceTimeout = seconds;
    if (asStrokeList) {
        // Both second fields are cleared, so that the trigger describes its continuation through
        // the list alone.
        trigger.secondKeycode.reset();
        trigger.secondModifiers.reset();
        trigger.sequenceStrokes = {{KeyCodes::a, 0}};
    }
    return trigger;
}

// Must stay below ctrlKThenA, which the rows copy while the file's globals are initialised in
// order. Time-outs are tested on both sides of their edge: with 0.1 s, the first a comes 99 ms
// after Ctrl+K and completes the sequence; the second Ctrl+K is typed at 99, its a at 199, exactly
// 100 ms later, so the sequence has lapsed and the plain a fires. In outcomes, "SP" is a stroke
// taken at its press whose release passes on, while "SS" marks one that also needed its release,
// such as a tap, hold or chord.
const std::vector<KeyCase> keyCases = {
    {"SequencePauseJustUnderHalfSecondCompletesIt",
     {{"seq", ctrlKThenA}, {"a", {.keycode = KeyCodes::a}}},
     "[ctrl] k [] 499ms a",
     "seq@499",
     "SPSP"},
    {"SequencePauseOfHalfSecondStartsOver",
     {{"seq", ctrlKThenA}, {"a", {.keycode = KeyCodes::a}}},
     "[ctrl] k [] 500ms a",
     "a@500",
     "SPSP"},
    {"SequenceTimeoutOfATenthOfASecond",
     {{"seq", ctrlKThenAWaiting(0.1)}, {"a", {.keycode = KeyCodes::a}}},
     "[ctrl] k [] 99ms a [ctrl] k [] 100ms a",
     "seq@99 a@199",
     "SPSPSPSP"},
    {"SequenceTimeoutOfTwoSeconds",
     {{"seq", ctrlKThenAWaiting(2)}, {"a", {.keycode = KeyCodes::a}}},
     "[ctrl] k [] 1999ms a [ctrl] k [] 2000ms a",
     "seq@1999 a@3999",
     "SPSPSPSP"},
    {"SequenceTimeoutOfFiveSecondsInAStrokeList",
     {{"seq", ctrlKThenAWaiting(5, true)}, {"a", {.keycode = KeyCodes::a}}},
     "[ctrl] k [] 4999ms a [ctrl] k [] 5000ms a",
     "seq@4999 a@9999",
     "SPSPSPSP"},
    {"SequenceTimeoutOfTwoThousandSeconds",
     {{"seq", ctrlKThenAWaiting(2000)}, {"a", {.keycode = KeyCodes::a}}},
     "[ctrl] k [] 1999999ms a",
     "seq@1999999",
     "SPSP"},
    {"SequenceTimeoutThatIsNoPauseFallsBackToHalfASecond",
     {{"zero", ctrlKThenAWaiting(0)}, {"a", {.keycode = KeyCodes::a}}},
     "[ctrl] k [] 499ms a [ctrl] k [] 500ms a",
     "zero@499 a@999",
     "SPSPSPSP"},
    {"SequencesSharingTheirStartWaitForTheMostPatient",
     {{"quick", ctrlKThenAWaiting(0.5)},
      {"patient",
       {.keycode = KeyCodes::k,
        .modifiers = KeyFlags::control,
        .secondKeycode = KeyCodes::k,
        .sequenceTimeout = 3}}},
     "[ctrl] k [] 1000ms a",
     "quick@1000",
     "SPSP"},
    {"TapReleasedBeforeTheHoldFiresAtRelease",
     {{"tap", {.keycode = KeyCodes::k}}, {"hold", {.keycode = KeyCodes::k, .holdDuration = 1.f}}},
     "+k 300ms -k 2000ms",
     "tap@300",
     "SS"},
    {"HoldFiresOnTimeAndTheTapStillAtRelease",
     {{"tap", {.keycode = KeyCodes::k}}, {"hold", {.keycode = KeyCodes::k, .holdDuration = 1.f}}},
     "+k 1500ms -k",
     "hold@1000 tap@1500",
     "SS"},
    {"ChordWaitsForItsKeyReleaseEvenAfterTheModifier",
     {{"chord", {.keycode = KeyCodes::k, .modifiers = KeyFlags::command}}},
     "[cmd] +k 200ms [] -k",
     "chord@200",
     "SS"},
    {"BareKeyFiresAtPressForEachLauncherInOrder",
     {{"one", {.keycode = KeyCodes::f5}}, {"two", {.keycode = KeyCodes::f5}}},
     "+f5 200ms -f5",
     "one@0 two@0",
     "SP"},
    {"RepeatWithoutDelayEveryHalfSecondUntilRelease",
     {{"r", {.keycode = KeyCodes::f5, .repeatEnabled = true}}},
     "+f5 1200ms -f5 1000ms",
     "r@0 r@500 r@1000",
     "SP"},
    {"RepeatWithItsOwnDelay",
     {{"r", {.keycode = KeyCodes::f5, .repeatEnabled = true, .repeatDelay = 0.25f}}},
     "+f5 600ms -f5 1000ms",
     "r@0 r@250 r@500",
     "SP"},
    {"RepeatWithZeroDelayFiresOnceAtPress",
     {{"r",
       {.keycode = KeyCodes::k,
        .modifiers = KeyFlags::command,
        .repeatEnabled = true,
        .repeatDelay = 0.f}}},
     "[cmd] +k 2000ms -k",
     "r@0",
     "SP"},
    {"CapsLockIsPartOfTheStroke",
     {{"plain", {.keycode = KeyCodes::f5}},
      {"caps", {.keycode = KeyCodes::f5, .modifiers = KeyFlags::capsLock}}},
     "[caps] f5 [] 100ms f5",
     "caps@0 plain@100",
     "SSSP"},
    {"FnIsIgnored", {{"f5", {.keycode = KeyCodes::f5}}}, "[fn] f5", "f5@0", "SP"},
    {"UnboundKeysPass", {{"f5", {.keycode = KeyCodes::f5}}}, "[cmd] f5 [] a", "", "PPPP"},
};

// The parameter interface is mixed in on its own because the fixture is already a GoogleTest test;
// the TEST_F cases below use that fixture without parameters.
class OXEngineHotkeyCases : public OXEngineHotkeysTest,
                            public ::testing::WithParamInterface<KeyCase> {};

// The hotkeys are bound before the engine is made, in row order, since launchers on the same key
// are expected to fire in that order.
TEST_P(OXEngineHotkeyCases, FiresAndSwallows) {
    const KeyCase& c = GetParam();
    for (const auto& [name, trigger] : c.hotkeys) {
        bind(name, trigger);
    }
    makeEngine();
    play(c.script);
    EXPECT_EQ(fired(), c.fired);
    EXPECT_EQ(outcomes(), c.outcomes);
    // Each script ends with its keys released, so a repeat timer still present here would be one
    // that outlived its key.
    EXPECT_TRUE(engine->hotkeyHandler().hotkeyRepeatTimers().empty());
}

// The row's name becomes part of the test's name, so it must be unique and made of letters, digits
// and underscores only.
INSTANTIATE_TEST_SUITE_P(Keys, OXEngineHotkeyCases, ::testing::ValuesIn(keyCases),
                         [](const auto& info) { return info.param.name; });

// Blocking starts while one hotkey is repeating and another waits for its release, so it shows
// what happens to presses already under way as well as to new ones.
TEST_F(OXEngineHotkeysTest, ContextBlocksKeyDownsAndKeyUps) {
    bind("repeat", {.keycode = KeyCodes::f5, .repeatEnabled = true});
    bind("chord", {.keycode = KeyCodes::k, .modifiers = KeyFlags::command});
    switchHotkeysOffInMail();
    makeEngine();

    // F5 fires at once and begins to repeat; Cmd+K is swallowed but waits for its release. Mail
    // comes to the front at 100 ms.
    play("+f5 [cmd] +k 100ms");
    engine->handleFrontAppChanged(std::nullopt, app("/apps/Mail"));
    // Blocked releases neither stop the repeat nor fire the waiting chord; a blocked press fires
    // nothing.
    play("-k [] -f5 1000ms +f5 100ms");
    // F5 was let go at 100 ms, but the blocked release left the repeat going, hence the firings at
    // 500 and 1000. The new press at 1100 adds none. Both releases and that press pass: "PPP".
    EXPECT_EQ(fired(), "repeat@0 repeat@500 repeat@1000");
    EXPECT_EQ(outcomes(), "SSPPP");

    engine->handleFrontAppChanged(app("/apps/Mail"), app("/apps/Notes"));
    // This release comes at 1200 ms, with hotkeys on again, and ends the repeat: nothing fires at
    // 1500 or 2000, though the script runs to 2200. The key event itself still passes on.
    play("-f5 1000ms");
    EXPECT_EQ(fired(), "repeat@0 repeat@500 repeat@1000");
    EXPECT_EQ(outcomes(), "SSPPPP");
}

// No hotkey is bound, so the line does not depend on a match. The logged flags hold fn along with
// ctrl, even though matching ignores fn.
TEST_F(OXEngineHotkeysTest, DebugLineForKeyDownsWithAModifierShowsTheRawFlags) {
    makeEngine();
    play("[ctrl+fn] k [fn] a [] a");
    const auto lines = debugLines();
    EXPECT_THAT(lines, Contains("handleHotkey: keycode=40 modifiers=0x840000 isKeyUp=false"));
    // Exactly one line is expected from three strokes: the press of k writes it, while the
    // releases, the a typed with fn alone and the bare a write none.
    EXPECT_EQ(
        std::count_if(lines.begin(), lines.end(),
                      [](const std::string& line) { return line.starts_with("handleHotkey"); }),
        1);
}

// The first F5 is typed before any hotkey exists and passes, press and release. After the new
// document is set, the same key at 100 ms fires and its press is swallowed, with no restart of the
// engine in between.
TEST_F(OXEngineHotkeysTest, PublishedDocumentBringsItsHotkeys) {
    makeEngine();
    play("f5");
    DataStore next = engine->dataStore();
    // IDs are drawn from the copy's own counter, so that they cannot clash with those already in
    // the document being replaced.
    const EntityID launcher = next.takeNextID(EntityKind::launcher);
    next.launchers.push_back(
        Launcher{.id = launcher, .name = "L", .trigger = HotkeyTrigger{.keycode = KeyCodes::f5}});
    const EntityID action = next.takeNextID(EntityKind::action);
    next.actions.push_back(Action{.id = action, .name = "new", .pluginClass = kRecord});
    next.shortcuts.push_back(Shortcut{.id = next.takeNextID(EntityKind::shortcut),
                                      .name = "new",
                                      .actions = {ActionReference{.id = action}},
                                      .launchers = {{launcher, true}}});
    engine->setDataStore(std::move(next));
    play("100ms f5");
    EXPECT_EQ(fired(), "new@100");
    EXPECT_EQ(outcomes(), "PPSP");
}

// Follows the set of strokes the desktop's tap has been given through the life of a sequence, a
// hold and a blocking context.
TEST_F(OXEngineHotkeysTest, TheTapIsToldWhichStrokesHotkeysMaySwallowAheadOfTheKeys) {
    bind("chord", {.keycode = KeyCodes::k, .modifiers = KeyFlags::command});
    bind("seq", ctrlKThenA);
    bind("hold", {.keycode = KeyCodes::f5, .holdDuration = 1.f});
    switchHotkeysOffInMail();
    makeEngine();
    // Asks the desktop anew at each call; a result kept from earlier would not show later changes.
    const auto published = [this] { return desktop->swallowableStrokes(); };
    const std::vector<KeyStroke> firstStrokes = {
        {KeyCodes::k, KeyFlags::command}, {KeyCodes::k, KeyFlags::control}, {KeyCodes::f5, 0}};
    // The list is compared in order, which is the order of binding. The sequence gives only its
    // Ctrl+K here; its a is published only once the sequence has begun.
    EXPECT_EQ(*published().firstStrokes, firstStrokes);
    EXPECT_FALSE(published().sequenceInProgress());

    play("[ctrl] k [] 100ms");
    EXPECT_EQ(published().continuations, (std::vector<KeyStroke>{{KeyCodes::a, 0}}));
    // The pause runs out without another key: the tap learns it from the loop's timer.
    play("400ms");
    // The two pauses add up to 100 + 400 = 500 ms, the default time-out, at which the sequence no
    // longer waits.
    EXPECT_FALSE(published().sequenceInProgress());

    play("+f5 100ms");
    // At 100 ms the one-second hold is still undecided, so the release of F5 may have to be
    // swallowed as well.
    EXPECT_TRUE(published().awaitingRelease);
    play("-f5");
    EXPECT_FALSE(published().awaitingRelease);

    // A context that switches hotkeys off leaves nothing to take.
    engine->handleFrontAppChanged(std::nullopt, app("/apps/Mail"));
    EXPECT_TRUE(published().firstStrokes->empty());
    engine->handleFrontAppChanged(app("/apps/Mail"), app("/apps/Notes"));
    EXPECT_EQ(*published().firstStrokes, firstStrokes);
}

// With a time-out of two seconds the continuation is still offered at 1999 ms and withdrawn at
// 2000, the same edge at which the key cases see a late key start over.
TEST_F(OXEngineHotkeysTest, TheTapKeepsTakingKeysForAsLongAsTheSequenceWaits) {
    bind("seq", ctrlKThenAWaiting(2));
    makeEngine();
    const auto published = [this] { return desktop->swallowableStrokes(); };
    play("[ctrl] k [] 1999ms");
    EXPECT_EQ(published().continuations, (std::vector<KeyStroke>{{KeyCodes::a, 0}}));
    play("1ms");
    EXPECT_FALSE(published().sequenceInProgress());
}

// Brings a repeat, a pending hold and a half-typed sequence about at the same time, then stops the
// engine with all the keys still down.
TEST_F(OXEngineHotkeysTest, StopCancelsTimersAndForgetsTheHeldKeyAndTypedStrokes) {
    bind("repeat", {.keycode = KeyCodes::f5, .repeatEnabled = true});
    bind("tap", {.keycode = KeyCodes::a});
    bind("hold", {.keycode = KeyCodes::a, .holdDuration = 1.f});
    bind("seq", ctrlKThenA);
    makeEngine();
    play("+f5 +a [ctrl] +k 100ms");
    // Asserted before the stop, because the checks for emptiness afterwards would prove nothing if
    // no stroke or timer had been there.
    ASSERT_THAT(engine->hotkeyManager().currentSequence(), SizeIs(1));
    ASSERT_THAT(engine->hotkeyHandler().holdTimers(), SizeIs(1));

    engine->stop();
    // Long enough to pass the next repeat, due at 500 ms, and the hold, due at 1000 ms; neither
    // may fire.
    play("2000ms");
    EXPECT_EQ(fired(), "repeat@0");
    EXPECT_THAT(engine->hotkeyManager().currentSequence(), IsEmpty());
    EXPECT_EQ(engine->hotkeyHandler().pressState(), HotkeyPressState{});
    EXPECT_TRUE(engine->hotkeyHandler().holdTimers().empty());
}

// The permission is missing at the start and granted at 1000 ms. At 2999 ms the tap is still not
// installed; at 3000 ms it is, so the F5 typed then is the first to fire.
TEST_F(OXEngineHotkeysTest, WithoutAccessibilityHotkeysStartWithinThreeSecondsOfTheGrant) {
    bind("f5", {.keycode = KeyCodes::f5});
    desktop->setPermission(fake::Permission::accessibility, false);
    makeEngine();
    play("f5 1000ms");
    desktop->setPermission(fake::Permission::accessibility, true);
    play("1999ms f5");
    EXPECT_FALSE(desktop->isKeyboardTapInstalled());

    play("1ms f5 10000ms");
    EXPECT_EQ(fired(), "f5@3000");
    // The list is newest first, so it reads from the bottom up: the failure, the start that goes
    // on in spite of it, the recovery, and the firing. The further 10 seconds add no second
    // recovery message.
    EXPECT_THAT(
        log(),
        ElementsAre(
            "f5: Triggered", "Engine: The keyboard is available — hotkeys are now active",
            "Engine: Started",
            "Engine: Failed to start hotkey manager — hotkeys need the keyboard of an X11 session "
            "(its key grabs and XInputExtension), which is not available; run "
            "Orvex in an X11 session whose DISPLAY it can open (error)"));
    EXPECT_THAT(debugLines(),
                Contains("HotkeyManager recovered once the keyboard became available"));
}

// Here accessibility is left alone and only input monitoring is refused. The error logged is the
// same as without accessibility, but no retry is begun.
TEST_F(OXEngineHotkeysTest, TapRefusedDespiteAccessibilityIsLoggedAndNotRetried) {
    desktop->setPermission(fake::Permission::inputMonitoring, false);
    makeEngine();
    EXPECT_FALSE(engine->hotkeyManager().isRetryingAccessibility());
    desktop->setPermission(fake::Permission::inputMonitoring, true);
    // Ten seconds are well past the three after which the test above recovers, so even with the
    // permission given back the tap stays out.
    play("10000ms");
    EXPECT_FALSE(desktop->isKeyboardTapInstalled());
    EXPECT_THAT(
        log(),
        ElementsAre(
            "Engine: Started",
            "Engine: Failed to start hotkey manager — hotkeys need the keyboard of an X11 session "
            "(its key grabs and XInputExtension), which is not available; run "
            "Orvex in an X11 session whose DISPLAY it can open (error)"));
    EXPECT_THAT(debugLines(),
                Not(Contains("HotkeyManager recovered once the keyboard became available")));
}

}  // namespace
}  // namespace orvex::engine_test
