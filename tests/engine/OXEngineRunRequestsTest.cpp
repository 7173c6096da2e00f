#include "OXEngineFixture.h"
#include "engine/DesktopServiceNeeds.h"
#include "platform/unavailable/UnavailableServices.h"
#include "plugins/PluginClassNames.h"

namespace orvex {
namespace engine_test {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

using Item = ShortcutRunHistory::Item;
using OXEngineRunRequestsTest = OXEngineFixture;

std::string cls(std::string_view name) {
    return std::string(name);
}

TEST_F(OXEngineRunRequestsTest, UnknownShortcutIsNotRunAndNeverCallsTheCompletion) {
    makeEngine();
    bool called = false;
    EXPECT_FALSE(engine->runShortcut(42, [&called](const ExecutionOutcome&) { called = true; }));
    driver.advance(std::chrono::seconds(1));
    EXPECT_FALSE(called);
    EXPECT_THAT(debugLines(), Contains("runShortcut(byID: 42) — shortcut not found!"));
    EXPECT_THAT(log(), ElementsAre("Engine: Started"));
}

TEST_F(OXEngineRunRequestsTest, RunByIDStartsAfterTheDelayWithTheDocumentOfThatMoment) {
    const EntityID first = addAction("first", kRecord, Parameters{{"b", 1}, {"a", 2}});
    const EntityID id = addShortcut("Morning", {first, 99});
    makeEngine();
    std::vector<ExecutionOutcome> outcomes;

    EXPECT_TRUE(engine->runShortcut(
        id, [&outcomes](const ExecutionOutcome& outcome) { outcomes.push_back(outcome); }));
    // An edit made before the run starts is what the run sees.
    DataStore edited = engine->dataStore();
    edited.actions[0].params["label"] = "edited";
    engine->setDataStore(edited);
    driver.advance(OXEngine::runRequestDelay - std::chrono::milliseconds(1));
    EXPECT_THAT(ran, IsEmpty());
    driver.advance(std::chrono::milliseconds(1));

    EXPECT_THAT(ran, ElementsAre("edited"));
    ASSERT_EQ(outcomes.size(), 1u);
    EXPECT_TRUE(outcomes[0].error.has_value());  // the missing action 99
    EXPECT_THAT(history(), ElementsAre(Item::shortcut(id)));
    const auto lines = debugLines();
    EXPECT_THAT(lines, Contains("runShortcut: 'Morning' (actions=2)"));
    EXPECT_THAT(lines, Contains("  action: 'first' class=Record keys=a,b,label"));
    EXPECT_THAT(lines, Contains("  action 99 — NOT FOUND in dataStore!"));
    EXPECT_THAT(log(), Contains("Morning: Triggered manually"));
}

TEST_F(OXEngineRunRequestsTest, RunByNameIgnoresCaseAndTakesTheFirstMatch) {
    addShortcut("Other", {addAction("other")});
    addShortcut("Straße", {addAction("first")});
    addShortcut("STRASSE", {addAction("second")});
    makeEngine();
    engine->runShortcut(std::string("strasse"));
    engine->runShortcut(std::string("Stra"));  // names must match whole
    driver.advance(std::chrono::seconds(1));
    EXPECT_THAT(ran, ElementsAre("first"));
}

TEST_F(OXEngineRunRequestsTest, NamesMatchWhateverTheirUnicodeComposition) {
    // Precomposed "é" (U+00E9) in the document, "e" and a combining accent (U+0301) in the
    // request, and the other way round.
    addShortcut("Caf\u00E9", {addAction("composed")});
    addShortcut("Re\u0301sume\u0301", {addAction("decomposed")});
    makeEngine();
    const std::vector<std::pair<std::string, std::string>> requests = {
        {"CAFE\u0301", "composed"},
        {"r\u00E9sum\u00E9", "decomposed"},
    };
    for (const auto& [name, expected] : requests) {
        ran.clear();
        engine->runShortcut(name);
        driver.advance(std::chrono::seconds(1));
        EXPECT_THAT(ran, ElementsAre(expected)) << name;
        ran.clear();
        engine->handleLinkRunByName(name);
        driver.runUntilIdle();
        EXPECT_THAT(ran, ElementsAre(expected)) << name;
    }
}

TEST_F(OXEngineRunRequestsTest, LinksRunTheFirstShortcutWhoseNameContainsTheText) {
    addShortcut("Open mail", {addAction("mail")});
    const EntityID notes = addShortcut("Open notes", {addAction("notes")});
    makeEngine();
    engine->handleLinkRunByName("MAIL");
    engine->handleLinkRunByID(notes);
    engine->handleLinkRunByID(77);
    driver.runUntilIdle();
    EXPECT_THAT(ran, ElementsAre("mail", "notes"));
}

// Each step kind needs only what it uses on this desktop: typing and clicking the input
// service, interface steps the accessibility bus, and scripts, the trash or sounds neither.
TEST_F(OXEngineRunRequestsTest, EachStepNeedsOnlyTheDesktopServiceItUses) {
    struct Case {
        std::string pluginClass;
        Parameters params;
        DesktopServiceNeeds needs;
    };
    const DesktopServiceNeeds none;
    const DesktopServiceNeeds input{.input = true};
    const DesktopServiceNeeds bus{.accessibilityBus = true};
    const std::vector<Case> cases = {
        {cls(plugin_class::typeText), {{"text", "hi"}}, input},
        {cls(plugin_class::keyShortcut), {}, input},
        {cls(plugin_class::mouse), {}, input},
        {cls(plugin_class::clipboard), {{"action", "copy"}}, input},
        {cls(plugin_class::clipboard), {{"action", "paste"}}, input},
        {cls(plugin_class::clipboard), {{"action", "set"}, {"text", "x"}}, none},
        {cls(plugin_class::clipboard), {}, none},
        {cls(plugin_class::interface), {}, bus},
        {cls(plugin_class::menu), {}, bus},
        {cls(plugin_class::pause), {{"actionType", 10}}, bus},
        {cls(plugin_class::pause), {{"actionType", 9}}, none},
        {cls(plugin_class::pause), {}, none},
        {cls(plugin_class::javaScript), {{"script", "1"}}, none},
        {cls(plugin_class::system), {{"action", "emptyTrash"}}, none},
        {cls(plugin_class::shellCommand), {}, none},
        {cls(plugin_class::window), {}, none},
        {cls(plugin_class::application), {}, none},
        {cls(plugin_class::url), {}, none},
        {cls(plugin_class::fileOperation), {}, none},
        {cls(plugin_class::sound), {}, none},
        {cls(plugin_class::speech), {}, none},
        {cls(plugin_class::message), {}, none},
        {cls(plugin_class::orvexControl), {}, none},
        {cls(plugin_class::appleScript), {}, none},
        {kRecord, {}, none},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pluginClass + " " + std::to_string(&c - cases.data()));
        EXPECT_EQ(desktopServicesNeededBy(Action{.pluginClass = c.pluginClass, .params = c.params}),
                  c.needs);
    }
}

// A desktop whose X server takes input but whose accessibility bus does not answer runs
// everything but interface steps; one without input runs everything but typing and clicking.
// The refusal names the missing service and the fix, never another system's settings.
TEST_F(OXEngineRunRequestsTest, RunIsRefusedOnlyForTheServiceItsStepsNeedAndSaysWhich) {
    const EntityID script = addShortcut(
        "Script", {addAction("js", cls(plugin_class::javaScript), {{"script", "1 + 1"}})});
    const EntityID trash = addShortcut(
        "Trash", {addAction("trash", cls(plugin_class::system), {{"action", "emptyTrash"}})});
    const EntityID keys =
        addShortcut("Keys", {addAction("press", cls(plugin_class::keyShortcut), {{"keycode", 1}})});
    const EntityID button = addAction("button", cls(plugin_class::interface), {{"title", "OK"}});
    const EntityID press = addShortcut("Press", {button});
    const EntityID disabledPress = addShortcut("Disabled press", {});
    store.shortcut(disabledPress)
        ->actions.push_back(ActionReference{.id = button, .isEnabled = false});
    const std::string busMissing =
        "Needs the accessibility bus (AT-SPI) to read or press interface elements, and it does "
        "not answer. Turn on the desktop's assistive technologies so that the AT-SPI "
        "accessibility bus runs (the at-spi2-core package; on GNOME: gsettings set "
        "org.gnome.desktop.interface toolkit-accessibility true), then log in again.";
    const std::string inputMissing =
        "Needs the input service to type, press keys or click, and it is unavailable (no X "
        "display: DISPLAY is not set). Run Orvex in an X11 session whose DISPLAY it can open and "
        "whose X server offers the XTEST extension.";
    struct Case {
        const char* desktop;
        std::shared_ptr<Accessibility> accessibility;
        std::shared_ptr<InputSynthesizer> input;
        EntityID refused;
        std::string refusal;
    };
    const Case cases[] = {
        {"no accessibility bus", unavailableAccessibility("the accessibility bus does not answer"),
         platform.inputSynthesizer, press, busMissing},
        {"no input", platform.accessibility,
         unavailableInputSynthesizer("no X display: DISPLAY is not set"), keys, inputMissing},
    };
    const Platform whole = platform;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.desktop);
        platform = whole;
        platform.accessibility = c.accessibility;
        platform.inputSynthesizer = c.input;
        makeEngine();
        // The trash is never emptied here: only the decision is asked for.
        for (EntityID id : {script, trash, keys, press, disabledPress}) {
            EXPECT_EQ(engine->missingDesktopServices(*store.shortcut(id)),
                      id == c.refused ? std::optional(c.refusal) : std::nullopt)
                << store.shortcut(id)->name;
        }
        std::vector<ExecutionOutcome> outcomes;
        auto collect = [&outcomes](const ExecutionOutcome& done) { outcomes.push_back(done); };
        EXPECT_TRUE(engine->runShortcut(script, collect));
        EXPECT_FALSE(engine->runShortcut(c.refused, collect));
        driver.advance(std::chrono::seconds(1));
        ASSERT_EQ(outcomes.size(), 2u);
        EXPECT_EQ(outcomes[0].error, c.refusal);
        // The script ran: whatever became of it, it was not refused.
        EXPECT_FALSE(outcomes[1].error.value_or("").starts_with("Needs the")) << *outcomes[1].error;
        EXPECT_THAT(log(),
                    Contains(store.shortcut(c.refused)->name + ": " + c.refusal + " (error)"));
        engine.reset();
    }
}

// The simulated desktop drops posted input while its accessibility permission is off, so a
// shortcut that types is refused there, and the desktop is asked again.
TEST_F(OXEngineRunRequestsTest, SimulatedDesktopWithoutItsPermissionRefusesTypingButNotSpeech) {
    const EntityID speak = addAction("speak", cls(plugin_class::speech));
    const EntityID press = addAction("press", cls(plugin_class::keyShortcut));
    const EntityID quiet = addShortcut("Quiet", {speak});
    const EntityID loud = addShortcut("Keys", {speak, press});
    makeEngine();
    desktop->setPermission(fake::Permission::accessibility, false);
    std::vector<ExecutionOutcome> outcomes;
    auto collect = [&outcomes](const ExecutionOutcome& outcome) { outcomes.push_back(outcome); };

    EXPECT_TRUE(engine->runShortcut(quiet, collect));
    EXPECT_FALSE(engine->runShortcut(loud, collect));
    driver.advance(std::chrono::seconds(1));

    const std::string refusal =
        "Needs the input service to type, press keys or click, and it is unavailable (the "
        "simulated desktop drops posted input while its accessibility permission is off). Run "
        "Orvex in an X11 session whose DISPLAY it can open and whose X server offers the XTEST "
        "extension.";
    ASSERT_EQ(outcomes.size(), 2u);
    EXPECT_EQ(outcomes[0], (ExecutionOutcome{.output = "", .error = refusal}));
    EXPECT_THAT(log(), Contains("Keys: " + refusal + " (error)"));
    EXPECT_EQ(desktop->journal().of<fake::journal::AccessibilityPrompted>().size(), 1u);
    EXPECT_THAT(history(), ElementsAre(Item::shortcut(quiet)));
}

TEST_F(OXEngineRunRequestsTest, FailingStepLogsAnErrorAndPreparesTheCoachQuestion) {
    const EntityID id = addShortcut("Backup", {addFailingAction("copy", "disk full")});
    makeEngine();
    std::vector<std::string> told;
    const Subscription observing = engine->observeShortcutErrors(
        [&told](EntityID shortcut, const std::string& name, const std::string& message) {
            told.push_back(std::to_string(shortcut) + " " + name + " " + message);
        });
    engine->runShortcut(id);
    driver.advance(std::chrono::seconds(1));

    EXPECT_EQ(engine->pendingCoachPrompt(),
              "My shortcut \"Backup\" failed with this error: copy: disk full. How can I fix it?");
    EXPECT_THAT(told, ElementsAre("1 Backup copy: disk full"));
    EXPECT_EQ(log().front(), "Backup: copy: disk full (error)");
}

TEST_F(OXEngineRunRequestsTest, ReportsOfAShortcutThatNoLongerExistsAreLoggedAsUnknown) {
    makeEngine();
    engine->executor()->onReport(5, "Completed");
    driver.runUntilIdle();
    EXPECT_EQ(log().front(), "Unknown: Completed");
}

TEST_F(OXEngineRunRequestsTest, SingleActionsLogTheirResultAndJoinTheHistory) {
    struct Case {
        std::string result;
        std::string menuEntry;
        std::string testEntry;
    };
    const std::vector<Case> cases = {
        {"", "a: Menu action: a", "a: Test: success"},
        {"done", "a: Menu action: success", "a: Test: success"},
        {"stop", "a: Menu action: stopped", "a: Test: stopped"},
        {"condition-true", "a: Menu action: condition is true", "a: Test: condition is true"},
        {"condition-false", "a: Menu action: condition is false", "a: Test: condition is false"},
        {"fail", "a: Menu action: no way (error)", "a: Test failed: no way (error)"},
    };
    for (const Case& c : cases) {
        addAction("a", kRecord, Parameters{{"result", c.result}, {"message", "no way"}});
    }
    makeEngine();
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].result);
        const Action& action = store.actions[i];
        engine->runAction(action.id);
        driver.runUntilIdle();
        EXPECT_EQ(log().front(), cases[i].menuEntry);
        engine->testSingleAction(action);
        driver.runUntilIdle();
        EXPECT_EQ(log().front(), cases[i].testEntry);
        EXPECT_EQ(history().front(), Item::action(action.id));
    }
    engine->runAction(99);  // unknown: nothing
    EXPECT_THAT(debugLines(),
                Contains("testSingleAction: 'a' class=Record keys=label,message,result"));
}

TEST_F(OXEngineRunRequestsTest, ControlCommandsReportTheirRefusalsUnderOrvexControl) {
    addShortcut("Known", {addAction("known")});
    makeEngine();
    struct Case {
        std::string command;
        std::optional<std::string> name;
        std::string entry;
    };
    const std::vector<Case> cases = {
        {"lastAction",
         {},
         "Orvex Control: No recently run shortcut. Run another shortcut first, then try again. "
         "(error)"},
        {"previousAction", {}, "Orvex Control: No previous shortcut. (error)"},
        {"testEdited", {}, "Orvex Control: Select a shortcut in the editor first. (error)"},
        {"runByName", "Missing", "Orvex Control: No shortcut named “Missing”. (error)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        engine->handleOrvexControl(c.command, c.name);
        driver.runUntilIdle();
        EXPECT_EQ(log().front(), c.entry);
    }
    const size_t entries = log().size();
    engine->handleOrvexControl("runByName", std::string(""));
    engine->handleOrvexControl("runByName", std::nullopt);
    engine->handleOrvexControl("dance", std::nullopt);
    driver.advance(std::chrono::seconds(1));
    EXPECT_EQ(log().size(), entries);
    EXPECT_THAT(ran, IsEmpty());

    engine->handleOrvexControl("runByName", std::string("KNOWN"));
    driver.advance(std::chrono::seconds(1));
    EXPECT_THAT(ran, ElementsAre("known"));
}

TEST_F(OXEngineRunRequestsTest, ToggleEngineStopsAndStartsAndTestEditedRunsTheEditedShortcut) {
    const EntityID id = addShortcut("Edited", {addAction("edited")});
    makeEngine();
    engine->handleOrvexControl("toggleEngine", std::nullopt);
    EXPECT_FALSE(engine->isRunning());
    engine->handleOrvexControl("toggleEngine", std::nullopt);
    EXPECT_TRUE(engine->isRunning());

    engine->setEditedShortcutID(id);
    engine->handleOrvexControl("testEdited", std::nullopt);
    driver.advance(std::chrono::seconds(1));
    EXPECT_THAT(ran, ElementsAre("edited"));
}

TEST_F(OXEngineRunRequestsTest, ReplayingTheLastShortcutThroughTheControlPlugInKeepsTheHistory) {
    const EntityID replay =
        addAction("replay", cls(plugin_class::orvexControl), Parameters{{"command", "lastAction"}});
    const EntityID work = addShortcut("Work", {addAction("work")});
    const EntityID again = addShortcut("Again", {replay});
    const EntityID single = addAction("single");
    makeEngine();

    engine->runShortcut(work);
    driver.advance(std::chrono::seconds(1));
    engine->runShortcut(again);
    driver.advance(std::chrono::seconds(1));
    EXPECT_THAT(ran, ElementsAre("work", "work"));
    EXPECT_THAT(history(), ElementsAre(Item::shortcut(work)));

    // An action at the front of the history is replayed on the worker after the delay.
    engine->runAction(single);
    driver.runUntilIdle();
    engine->handleOrvexControl("lastAction", std::nullopt);
    driver.advance(std::chrono::seconds(1));
    EXPECT_THAT(ran, ElementsAre("work", "work", "single", "single"));
    EXPECT_THAT(history(), ElementsAre(Item::action(single), Item::shortcut(work)));
}

TEST_F(OXEngineRunRequestsTest, AReplayThatArrivesThroughAPlaceholderNeverReplaysItself) {
    // The command is only known once the placeholder is filled; the run that asked is taken
    // back out of the history and is never what gets replayed.
    const EntityID replay = addAction("replay", cls(plugin_class::orvexControl),
                                      Parameters{{"command", "{{clipboard}}"}});
    const EntityID work = addShortcut("Work", {addAction("work")});
    const EntityID again = addShortcut("Again", {replay, addAction("again")});
    makeEngine();
    desktop->writePasteboard("lastAction");

    // With only itself to replay there is nothing to replay, and the history stays empty.
    engine->runShortcut(again);
    driver.advance(std::chrono::seconds(5));
    EXPECT_THAT(ran, ElementsAre("again"));
    EXPECT_THAT(history(), IsEmpty());
    EXPECT_EQ(
        log().front(),
        "Orvex Control: No recently run shortcut. Run another shortcut first, then try again. "
        "(error)");

    ran.clear();
    engine->runShortcut(work);
    driver.advance(std::chrono::seconds(1));
    engine->runShortcut(again);
    driver.advance(std::chrono::seconds(5));
    EXPECT_THAT(ran, ElementsAre("work", "again", "work"));
    EXPECT_THAT(history(), ElementsAre(Item::shortcut(work)));
}

TEST_F(OXEngineRunRequestsTest, StoppingTheEngineOrItsRunsEndsThemAsStopped) {
    const EntityID tick = addAction("tick");
    const EntityID forever = addShortcut("Forever", {tick});
    const EntityID other = addShortcut("Other", {addAction("other")});
    const EntityID stopper = addShortcut(
        "Stopper", {addAction("stop", cls(plugin_class::orvexControl),
                              Parameters{{"command", "stopByName"}, {"shortcutName", "forever"}})});
    for (Shortcut& shortcut : store.shortcuts) {
        if (shortcut.id != stopper) {
            shortcut.repeatCount = 0;
            shortcut.repeatPause = 1.0f;
        }
    }
    makeEngine();
    std::vector<std::string> outcomes;
    const auto track = [&outcomes](std::string name) {
        return [&outcomes, name](const ExecutionOutcome& outcome) {
            outcomes.push_back(name + (outcome.succeeded() ? " succeeded" : " stopped"));
        };
    };

    // A control step stops the runs of one shortcut by name; the rest go on.
    engine->runShortcut(forever, track("Forever"));
    engine->runShortcut(other, track("Other"));
    driver.advance(std::chrono::seconds(3));
    engine->runShortcut(stopper, track("Stopper"));
    driver.advance(std::chrono::seconds(2));
    EXPECT_THAT(outcomes, ElementsAre("Stopper succeeded", "Forever stopped"));
    EXPECT_THAT(log(), Contains("Forever: Stopped before it finished"));

    // "stopAll" stops every run and leaves the engine running.
    engine->handleOrvexControl("stopAll", std::nullopt);
    driver.advance(std::chrono::seconds(2));
    EXPECT_THAT(outcomes, ElementsAre("Stopper succeeded", "Forever stopped", "Other stopped"));
    EXPECT_TRUE(engine->isRunning());

    // Stopping the engine stops what runs, and nothing goes on every second afterwards.
    engine->runShortcut(forever, track("Forever"));
    driver.advance(std::chrono::seconds(2));
    engine->stop();
    driver.advance(std::chrono::seconds(2));
    const size_t ticks = ran.size();
    driver.advance(std::chrono::seconds(5));
    EXPECT_EQ(ran.size(), ticks);
    EXPECT_EQ(outcomes.back(), "Forever stopped");

    engine->handleOrvexControl("stopByName", std::string("Missing"));
    driver.runUntilIdle();
    EXPECT_EQ(log().front(), "Orvex Control: No shortcut named “Missing”. (error)");
}

TEST_F(OXEngineRunRequestsTest, ExternalLinkConfirmationAllowsOnlyWithTheFirstButton) {
    makeEngine();
    std::vector<bool> answers;
    desktop->queueAlertAnswers({0, 1});
    engine->confirmExternalRun("run the shortcut “Mail”",
                               [&answers](bool allowed) { answers.push_back(allowed); });
    engine->confirmExternalRun("stop", [&answers](bool allowed) { answers.push_back(allowed); });
    driver.runUntilIdle();
    EXPECT_THAT(answers, ElementsAre(true, false));
    const auto shown = desktop->journal().of<fake::journal::AlertShown>();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].request,
              (AlertRequest{.messageText = "Allow external link to control Orvex?",
                            .informativeText = "An external app or page asked Orvex to run the "
                                               "shortcut “Mail”. Allow this?",
                            .buttonTitles = {"Allow", "Deny"},
                            .style = AlertStyle::warning}));
}

}  // namespace
}  // namespace engine_test
}  // namespace orvex
