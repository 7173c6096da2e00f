/*
 * Puts questions to CoachLocalAnswers and checks the exact wording, the card and the side effects
 * that come back. The class reaches the outside only through callbacks, and the fixture backs each
 * of them with a plain field. A test sets the fields, asks through answers(), then looks at the
 * result, at saved and at editorRequests. The callbacks read the fields at the moment they are
 * called and a successful save is written back to store, so a later question in the same test sees
 * what an earlier one did, and the order of steps matters.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <stdexcept>

#include "coach/answers/CoachHotkeyCandidates.h"
#include "coach/answers/CoachLocalAnswers.h"
#include "model/KeyCodeMap.h"

namespace orvex {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

// The answers over an in-memory document, a table of installed applications and an editor that
// records what it was asked to open.
class CoachLocalAnswersTest : public ::testing::Test {
  protected:
    // The document handed out on load; a successful save replaces it, so it holds the latest
    // state.
    DataStore store;
    // Successfully saved documents in order. An empty list proves that a flow wrote nothing.
    std::vector<DataStore> saved;
    // While set, saving throws with this text, which is then expected inside the answer.
    std::optional<std::string> saveError;
    // Names are matched exactly, including case. The "notes" path ends in a slash and so has no
    // file name, which the display name test depends on.
    std::map<std::string, std::string> installed{{"Safari", "/opt/apps/Safari.app"},
                                                 {"Mail", "/opt/apps/Mail.app"},
                                                 {"notes", "/opt/apps/"}};
    // Pairs of application and suggested hotkey; the hotkey is nullopt when no letter was free.
    std::vector<std::pair<std::string, std::optional<std::string>>> editorRequests;
    // What the editor callback returns. The request is recorded whether this is true or false.
    bool editorOpens = true;
    std::optional<EditorObservation> observation;
    std::optional<PointerHelpFocus> focus;
    // Feeds both engine callbacks below, so the two agree in these tests.
    bool engineExists = false;

    // Builds a new object for each question, so whatever carries over between questions lives in
    // the fixture. The callbacks capture this, so the returned object must not outlive the test.
    CoachLocalAnswers answers() {
        return CoachLocalAnswers(CoachLocalAnswerSources{
            .appPathResolver = [this](const std::string& name) -> std::optional<std::string> {
                const auto found = installed.find(name);
                return found == installed.end() ? std::nullopt : std::optional(found->second);
            },
            .openGuidedEditorHandler =
                [this](const std::string& app, const std::optional<std::string>& hotkey) {
                    editorRequests.emplace_back(app, hotkey);
                    return editorOpens;
                },
            .editorObservationProvider = [this] { return observation; },
            .pointerHelpFocusProvider = [this] { return focus; },
            .storeLoader = [this] { return store; },
            .storeSaver =
                [this](const DataStore& document) {
                    // The throw comes before both writes below, so a failed save leaves saved and
                    // store untouched.
                    if (saveError) {
                        throw std::runtime_error(*saveError);
                    }
                    saved.push_back(document);
                    // Without this write-back a second creation would load the old document and
                    // could not find the shortcut made by the first.
                    store = document;
                },
            .engineExists = [this] { return engineExists; },
            .engineRunning = [this] { return engineExists; },
        });
    }

    // Takes each letter in the table by adding a launcher with the coach's modifiers. No shortcut
    // refers to these launchers: a launcher alone is enough to make its letter count as taken.
    void bindAllLetters() {
        for (const auto& [letter, code] : coachLetterKeyTable()) {
            store.launchers.push_back(Launcher{
                .id = store.takeNextID(EntityKind::launcher),
                .name = "",
                .trigger = HotkeyTrigger{.keycode = code, .modifiers = kCoachHotkeyModifiers},
                .editorRect = ""});
        }
    }
    // Takes a single letter. A letter missing from the table makes at() throw, so a mistyped one
    // fails the test rather than binding nothing.
    void bind(char letter) {
        store.launchers.push_back(
            Launcher{.id = store.takeNextID(EntityKind::launcher),
                     .name = "",
                     .trigger = HotkeyTrigger{.keycode = coachLetterKeyTable().at(letter),
                                              .modifiers = kCoachHotkeyModifiers},
                     .editorRect = ""});
    }
    // Returns the first section with this heading. The reference points into the result, so the
    // result must be held in a variable while it is used. A missing card or heading throws, which
    // fails the test with an exception instead of comparing against nothing.
    static const CoachCardSection& section(const CoachLocalActionResult& result,
                                           const std::string& heading) {
        for (const CoachCardSection& candidate : result.card.value().sections) {
            if (candidate.heading == heading) {
                return candidate;
            }
        }
        throw std::logic_error("no section " + heading);
    }
};

// The spaces, the ".app" ending and the question mark must all be stripped before the lookup,
// because the table knows only "Safari". Letters are then offered in the order of the name: S is
// recommended, and A and F follow as the alternatives.
TEST_F(CoachLocalAnswersTest, RecommendsTheFirstLetterOfTheNameOnAnEmptyDocument) {
    const CoachLocalActionResult result = answers().recommendHotkey(" Safari.app? ");
    EXPECT_EQ(result.answer, "I recommend ⌃⌥⇧S for opening Safari.");
    // Stops here if there is no card, since the lines below dereference it.
    ASSERT_TRUE(result.card);
    EXPECT_EQ(result.card->title, "Suggested Hotkey for Safari");
    EXPECT_EQ(result.card->subtitle, "⌃⌥⇧S is the best default choice I found right now.");
    EXPECT_THAT(
        section(result, "Why This Works").lines,
        ElementsAre("⌃⌥⇧S keeps Command free, which helps avoid conflicts with app shortcuts.",
                    "S is easy to remember because it matches Safari.",
                    "This gives you one consistent pattern: Control + Option + Shift + a "
                    "mnemonic letter."));
    EXPECT_THAT(section(result, "Other Good Choices").lines,
                ElementsAre("⌃⌥⇧A is also available.", "⌃⌥⇧F is also available."));
    EXPECT_EQ(result.card->followUpPrompts.front(), "Create a hotkey shortcut to run Safari");
    // Recommending only reads the document.
    EXPECT_TRUE(saved.empty());
}

// With S taken, the choice moves along the name S-A-F-A-R-I: A is recommended and F comes next.
// The second A is skipped, so R is the last alternative.
TEST_F(CoachLocalAnswersTest, PassesOverALetterAlreadyBound) {
    bind('S');
    const CoachLocalActionResult result = answers().recommendHotkey("Safari");
    EXPECT_EQ(result.answer, "I recommend ⌃⌥⇧A for opening Safari.");
    EXPECT_THAT(section(result, "Other Good Choices").lines,
                ElementsAre("⌃⌥⇧F is also available.", "⌃⌥⇧R is also available."));
}

// Each flow resolves the application before anything else and ends with its own wording when that
// fails. The name is quoted after clean-up, so "Netscape!" appears without its exclamation mark.
TEST_F(CoachLocalAnswersTest, AnUnknownApplicationEndsEveryLaunchFlowWithoutWriting) {
    EXPECT_EQ(answers().recommendHotkey("Netscape").answer,
              "I couldn't find an installed app named \"Netscape\" on this Mac, so I can't "
              "recommend a hotkey yet.");
    EXPECT_EQ(answers().guideLaunchShortcut("Netscape!").answer,
              "I couldn't find an installed app named \"Netscape\" on this Mac, so I can't guide "
              "the setup yet.");
    const CoachLocalActionResult create = answers().createLaunchShortcut("Netscape");
    EXPECT_EQ(create.answer,
              "I couldn't find an installed app named \"Netscape\" on this Mac, so I didn't create "
              "anything.");
    EXPECT_EQ(create.card->title, "I could not resolve Netscape to an installed application.");
    // Neither the guide nor the creation got as far as the editor or the save.
    EXPECT_TRUE(editorRequests.empty());
    EXPECT_TRUE(saved.empty());
}

// The three flows part ways when no letter is free: the recommendation comes without a card, the
// guide still goes ahead, and the creation stops before saving.
TEST_F(CoachLocalAnswersTest, AFullAlphabetLeavesEachFlowWithoutAHotkey) {
    bindAllLetters();
    const CoachLocalActionResult recommend = answers().recommendHotkey("Safari");
    EXPECT_EQ(recommend.answer,
              "I found Safari, but I couldn't find a clear default hotkey to recommend "
              "automatically.");
    EXPECT_FALSE(recommend.card);

    const CoachLocalActionResult guide = answers().guideLaunchShortcut("Safari");
    EXPECT_EQ(guide.answer,
              "I brought Orvex forward and asked it to prepare a draft shortcut. I recommend "
              "choose a free mnemonic hotkey for Safari.");
    // The editor is still asked to prepare a draft, with nullopt in place of a hotkey.
    EXPECT_THAT(editorRequests, ElementsAre(std::pair<std::string, std::optional<std::string>>(
                                    "Safari", std::nullopt)));
    EXPECT_THAT(section(guide, "Alternatives").lines,
                ElementsAre("No equally simple alternatives were free."));
    EXPECT_EQ(guide.card->sections.size(), 3u);

    const CoachLocalActionResult create = answers().createLaunchShortcut("Safari");
    EXPECT_EQ(create.answer,
              "I found Safari, but I couldn't find a free default hotkey to assign "
              "automatically.");
    EXPECT_TRUE(saved.empty());
}

// Asks the same question twice and changes only whether the editor opens, so the differences in
// answer, subtitle and steps come from that result alone.
TEST_F(CoachLocalAnswersTest, GuideTellsWhetherTheEditorCameForward) {
    const CoachLocalActionResult opened = answers().guideLaunchShortcut("Mail");
    EXPECT_EQ(opened.answer,
              "I brought Orvex forward and asked it to prepare a draft shortcut. I recommend ⌃⌥⇧M "
              "for Mail.");
    EXPECT_EQ(opened.card->subtitle, "Orvex editor opened with a draft request.");
    EXPECT_EQ(section(opened, "Step By Step").lines.front(),
              "Look for the draft shortcut named Launch Mail on the Shortcuts tab.");
    EXPECT_EQ(opened.card->sections.back().heading, "Why This Works");
    // Must be checked before the second question, because the handler records a request even when
    // it reports failure; afterwards the list would hold two entries.
    EXPECT_THAT(editorRequests,
                ElementsAre(std::pair<std::string, std::optional<std::string>>("Mail", "⌃⌥⇧M")));

    editorOpens = false;
    const CoachLocalActionResult manual = answers().guideLaunchShortcut("Mail");
    EXPECT_EQ(manual.answer,
              "I couldn't bring Orvex forward automatically, but these are the steps to follow in "
              "the editor. I recommend ⌃⌥⇧M for Mail.");
    EXPECT_EQ(manual.card->subtitle, "Manual editor guidance.");
    // With no draft to look for, the steps start from creating and naming the shortcut by hand.
    EXPECT_THAT(
        section(manual, "Step By Step").lines,
        ElementsAre("In Orvex, create a new shortcut and name it Launch Mail.",
                    "Add an Application action and set it to launch Mail.",
                    "Add a keyboard trigger.", "Record ⌃⌥⇧M or another mnemonic hotkey you prefer.",
                    "Click Save & Activate so the new trigger becomes live."));
}

// Follows one shortcut from creation through its stored parts to a second request for the same
// application, which must find it and save nothing more.
TEST_F(CoachLocalAnswersTest, CreatesTheLaunchShortcutOnceAndThenReportsIt) {
    // A starting value of 5 shows that the action's id is taken from the document's counter: the
    // action gets 5 and the counter ends at 6.
    store.nextIDs.actions = 5;
    const CoachLocalActionResult created = answers().createLaunchShortcut("Safari");
    // engineExists is still false here, which selects the wording about a restart.
    EXPECT_EQ(created.answer,
              "I created a Orvex shortcut named \"Launch Safari\" with ⌃⌥⇧S.\nThe shortcut was "
              "saved to Orvex's data. If Orvex is already running in another process, restart it "
              "or use Save & Activate there.");
    EXPECT_EQ(created.card->title, "Ready to open Safari with ⌃⌥⇧S.");
    // These checks guard the front() calls below, which are undefined on an empty vector.
    ASSERT_EQ(saved.size(), 1u);
    // A reference into saved. Another save could move the elements, so it is read before any
    // further creation is asked for.
    const DataStore& document = saved.front();
    ASSERT_EQ(document.actions.size(), 1u);
    ASSERT_EQ(document.launchers.size(), 1u);
    ASSERT_EQ(document.shortcuts.size(), 1u);
    const Action& action = document.actions.front();
    EXPECT_EQ(action.id, 5u);
    EXPECT_EQ(action.name, "Launch Safari");
    EXPECT_EQ(action.pluginClass, "ApplicationShortcut");
    EXPECT_EQ(action.params.at("actionType"), AnyCodable(1));
    // The same path is stored under two keys. The test with the existing Mail shortcut shows that
    // applicationPath alone is enough for an action to be recognised.
    EXPECT_EQ(action.params.at("applicationPath"), AnyCodable("/opt/apps/Safari.app"));
    EXPECT_EQ(action.params.at("path"), AnyCodable("/opt/apps/Safari.app"));
    EXPECT_EQ(document.launchers.front().trigger,
              TriggerType(HotkeyTrigger{.keycode = *KeyCodeMap::keyCode("S"),
                                        .modifiers = kCoachHotkeyModifiers}));
    const Shortcut& shortcut = document.shortcuts.front();
    EXPECT_EQ(shortcut.name, "Launch Safari");
    EXPECT_TRUE(shortcut.isActive);
    // A shortcut refers to its action and launcher by id, so these ids must equal those of the
    // entries stored beside it.
    EXPECT_EQ(shortcut.actions, std::vector<ActionReference>{ActionReference{.id = 5}});
    EXPECT_EQ(shortcut.launchers,
              std::vector<LauncherReference>{LauncherReference{.id = document.launchers[0].id}});
    EXPECT_TRUE(shortcut.contexts.empty());
    EXPECT_EQ(document.nextIDs.actions, 6u);
    // One launcher and one shortcut each used up an id, leaving both counters at 2.
    EXPECT_EQ(document.nextIDs.launchers, 2u);
    EXPECT_EQ(document.nextIDs.shortcuts, 2u);

    engineExists = true;
    // The ".APP" ending is removed whatever its case, but "safari" keeps its small letter and the
    // lookup is exact, so nothing is found. This has to be asked before the next line adds that
    // name.
    const CoachLocalActionResult again = answers().createLaunchShortcut("safari.APP");
    // A second name for the same path, so the request resolves although it is spelled differently
    // from the first.
    installed["safari"] = "/opt/apps/Safari.app";
    const CoachLocalActionResult sameApp = answers().createLaunchShortcut("safari");
    EXPECT_EQ(sameApp.answer,
              "A Orvex shortcut for Safari already exists: \"Launch Safari\" with ⌃⌥⇧S.");
    EXPECT_EQ(sameApp.card->title, "Safari already has a launch shortcut.");
    EXPECT_THAT(section(sameApp, "Current Setup").lines,
                ElementsAre("Action: launch Safari", "Hotkey: ⌃⌥⇧S"));
    // Still the single save from the first creation.
    EXPECT_EQ(saved.size(), 1u);
    EXPECT_THAT(again.answer, HasSubstr("couldn't find an installed app named \"safari\""));
}

// The entry holds the path that Mail resolves to, but neither of its names is "Launch Mail".
// Recognising it therefore cannot depend on the name that creation would have given.
TEST_F(CoachLocalAnswersTest, AnExistingShortcutWithoutHotkeysSaysSo) {
    store.actions.push_back(
        Action{.id = 1,
               .name = "Open",
               .pluginClass = "ApplicationShortcut",
               .params = {{"actionType", 1}, {"applicationPath", "/opt/apps/Mail.app"}},
               .editorRect = ""});
    // Refers to action 1 and to no launchers, which leads to the words "no hotkey assigned".
    store.shortcuts.push_back(Shortcut{.id = 1, .name = "Mail please", .actions = {{.id = 1}}});
    EXPECT_EQ(answers().createLaunchShortcut("Mail").answer,
              "A Orvex shortcut for Mail already exists: \"Mail please\" with no hotkey "
              "assigned.");
    EXPECT_TRUE(saved.empty());
}

// The reason thrown by the save callback is passed on in the answer, and the exception itself does
// not reach the caller.
TEST_F(CoachLocalAnswersTest, AFailedSaveIsReportedAndNothingIsCreated) {
    saveError = "the disk is full";
    // A copy taken beforehand, so that the whole document can be compared after the failure and
    // not just its lists.
    const DataStore before = store;
    const CoachLocalActionResult result = answers().createLaunchShortcut("Safari");
    EXPECT_EQ(result.answer,
              "I couldn't save a Orvex shortcut named \"Launch Safari\": the disk is full. Nothing "
              "was created.");
    EXPECT_FALSE(result.card);
    EXPECT_EQ(store, before);
    // Once saving works again the shortcut is made, not reported as existing.
    saveError.reset();
    // Selects the other closing sentence, about the current session, in place of the advice to
    // restart.
    engineExists = true;
    EXPECT_EQ(answers().createLaunchShortcut("Safari").answer,
              "I created a Orvex shortcut named \"Launch Safari\" with ⌃⌥⇧S.\nThe shortcut is "
              "available in the current Orvex session.");
}

TEST_F(CoachLocalAnswersTest, TheDisplayNameFallsBackToTheNameAsAsked) {
    // "notes" resolves to a path without a file name.
    const CoachLocalActionResult result = answers().recommendHotkey("notes");
    // The asked name "notes" is shown with a capital letter, and its first letter gives the hotkey
    // N.
    EXPECT_EQ(result.answer, "I recommend ⌃⌥⇧N for opening Notes.");
}

// With neither an observation nor a pointer focus, help assumes the Shortcuts area. What it shows
// there depends on the number of shortcuts: with none, the first-steps notice; with one, the
// general area card.
TEST_F(CoachLocalAnswersTest, HelpWithoutPointerOrEditorExplainsTheShortcutsArea) {
    const CoachLocalActionResult empty = answers().helpWithThis();
    ASSERT_TRUE(empty.card);
    EXPECT_EQ(empty.card->title, "This is where Orvex starts");
    EXPECT_THAT(empty.card->followUpPrompts,
                ElementsAre("Guide me through creating my first shortcut in Orvex",
                            "Guide me through creating a shortcut for Safari in Orvex",
                            "What hotkey would be best for opening Safari?"));
    EXPECT_EQ(section(empty, "How To Start").lines.size(), 4u);

    // With shortcuts the area has no notice, and the area card stands in.
    store.shortcuts.push_back(Shortcut{.id = 1, .name = "One"});
    const CoachLocalActionResult area = answers().helpWithThis();
    EXPECT_EQ(area.answer,
              "You are in Shortcuts. I can explain what this area does and suggest a good next "
              "step.");
    EXPECT_THAT(section(area, "Current Context").lines, ElementsAre("Current area: Shortcuts"));
}

// Help takes the most specific source it has. The observed area alone gives the Activity Log card,
// and a pointer target then takes over even though the observation is still set.
TEST_F(CoachLocalAnswersTest, HelpFollowsTheEditorAreaAndThePointer) {
    observation = EditorObservation{CoachRadarDestination::log, std::nullopt, std::nullopt};
    EXPECT_EQ(answers().helpWithThis().card->title, "Activity Log");

    focus = PointerHelpFocus{PointerHelpTarget{"button.save",
                                               "Save & Activate",
                                               "Saves and reloads.",
                                               {"Goes live."},
                                               "What does Save & Activate do?"},
                             PointerHelpFocus::State::recent};
    const CoachLocalActionResult pointed = answers().helpWithThis();
    EXPECT_EQ(pointed.answer, "You were just pointing at Save & Activate. Saves and reloads.");
    EXPECT_THAT(section(pointed, "Why You Would Use It").lines, ElementsAre("Goes live."));
    // The target's own question comes first, followed by two general prompts.
    EXPECT_THAT(pointed.card->followUpPrompts,
                ElementsAre("What does Save & Activate do?", "Help me with this",
                            "What should I do next here?"));
    // The state changes the opening words: recent gives "You were just pointing at", current gives
    // "You are pointing at".
    focus->state = PointerHelpFocus::State::current;
    EXPECT_THAT(answers().helpWithThis().answer, HasSubstr("You are pointing at Save"));
}

// Speech is answered with a lesson, an empty answer and no card, so a caller cannot count on a
// card for each key.
TEST_F(CoachLocalAnswersTest, ExplainsAreasByKey) {
    const CoachLocalActionResult speech = answers().explainArea("speech");
    EXPECT_EQ(speech.answer, "");
    EXPECT_FALSE(speech.card);
    ASSERT_TRUE(speech.lesson);
    EXPECT_FALSE(speech.lesson->steps.empty());

    EXPECT_EQ(answers().explainArea("canvas").card->title, "AI Canvas");
    // An unknown key falls back to the general coach card instead of failing.
    EXPECT_EQ(answers().explainArea("wizardry").card->title, "Orvex Coach");

    // The key decides which area is explained, while the context lines keep reporting where the
    // editor is: the card is titled Security and still names Menus and Work.
    observation = EditorObservation{CoachRadarDestination::menus, "Work", std::nullopt};
    const CoachLocalActionResult security = answers().explainArea("security");
    EXPECT_EQ(security.card->title, "Security");
    EXPECT_THAT(section(security, "Current Context").lines,
                ElementsAre("Current area: Menus", "Selected context: Work"));
}

}  // namespace
}  // namespace orvex
