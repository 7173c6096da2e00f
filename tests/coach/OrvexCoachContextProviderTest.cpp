/*
 * Exercises the provider that supplies the coach with a manual, a configuration summary, shortcut
 * details and recent activity, and that answers some requests itself, even by creating shortcuts.
 * The provider works through closures in its configuration, and the fixtures differ in what stands
 * behind them: an in-memory document, that document plus a manual cache, the default closures over
 * a document file in a temporary home, and the default closures over a running engine on a
 * simulated desktop. The same creation request is repeated across them to show where the new
 * shortcut ends up and what happens when loading or saving fails.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <stdexcept>

#include "base/AtomicFile.h"
#include "base/LoopDriver.h"
#include "coach/editor/EditorObservation.h"
#include "coach/host/CoachProviderDefaults.h"
#include "coach/manual/CoachManualCache.h"
#include "coach/manual/CoachManualLibrary.h"
#include "coach/observation/PointerHelpCenter.h"
#include "coach/providers/OrvexCoachContextProvider.h"
#include "engine/OXEngine.h"
#include "model/KeyCodeMap.h"
#include "platform/fake/FakeDesktop.h"
#include "platform/linux/FileUserDefaults.h"
#include "support/FakeEngineHome.h"
#include "support/TemporaryHome.h"

namespace orvex {
namespace {

using ::testing::HasSubstr;

// A provider over an in-memory document and no engine; nothing reaches the desktop.
class OrvexCoachContextProviderTest : public ::testing::Test {
  protected:
    // The closures in configuration() capture the fixture and read these fields when called, so a
    // test sets them up and the provider sees them without being told.
    DataStore store;
    std::optional<EditorObservation> observation;
    std::optional<PointerHelpFocus> focus;
    std::string importedSuffix;

    // Builds a configuration whose closures stay inside the fixture. The engine pointer is null,
    // which selects the paths that work without a running engine.
    CoachProviderConfiguration configuration() {
        CoachProviderConfiguration config;
        config.engineProvider = [] { return std::shared_ptr<OXEngine>(); };
        // Only the exact name "Safari" resolves to a path; other names come back empty.
        config.appPathResolver = [](const std::string& name) -> std::optional<std::string> {
            if (name == "Safari") {
                return "/opt/apps/Safari.app";
            }
            return std::nullopt;
        };
        config.openGuidedEditorHandler = [](const std::string&, const std::optional<std::string>&) {
            return false;
        };
        config.editorObservationProvider = [this] { return observation; };
        config.pointerHelpFocusProvider = [this] { return focus; };
        config.storeLoader = [this] { return store; };
        // Saving replaces the whole in-memory document, so a test can inspect store afterwards and
        // the next storeLoader call returns the saved state.
        config.storeSaver = [this](const DataStore& document) { store = document; };
        // The closure receives the base manual and returns the full text. With the default empty
        // suffix the base comes back unchanged.
        config.importedManuals = [this](const std::string& base) { return base + importedSuffix; };
        return config;
    }

    // Makes one entity per name with ids counting up from 1 in list order, so three names get ids
    // 1, 2 and 3. Other fields keep their value-initialised defaults.
    template <typename Entity>
    static std::vector<Entity> named(std::initializer_list<const char*> names) {
        std::vector<Entity> entities;
        EntityID id = 1;
        for (const char* name : names) {
            Entity entity{};
            entity.id = id++;
            entity.name = name;
            entities.push_back(std::move(entity));
        }
        return entities;
    }
};

TEST_F(OrvexCoachContextProviderTest, SummaryOfAnEmptyDocumentWithoutEngineOrEditor) {
    OrvexCoachContextProvider provider(configuration());
    // Empty lists print as "none" rather than as a blank, so each label still has a value after
    // it.
    EXPECT_EQ(provider.configurationSummary(),
              "Product: Orvex Pro\nEngine running: no\nFront app: unknown\nShortcuts: 0 total, 0 "
              "active\nActions: 0\nLaunchers: 0\nContexts: 0\nMenus: 0\nPalettes: 0\nContexts: "
              "none\nVisible menus: none\nExample shortcuts: none\nEditor focus: Editor area "
              "unknown\nPointer focus: none");
}

TEST_F(OrvexCoachContextProviderTest, SummaryListsTheFirstNamesAndTheFoci) {
    // One more than the summary lists: the count says 6, but the names stop after C5.
    store.contexts = named<Context>({"C1", "C2", "C3", "C4", "C5", "C6"});
    store.menus = named<OXMenu>({"Main Menu", "Tools"});
    store.shortcuts =
        named<Shortcut>({"S1", "Off", "S2", "S3", "S4", "S5", "S6", "S7", "S8", "S9"});
    // Switching off the second shortcut gives "10 total, 9 active". The examples skip it and stop
    // after eight names, so they run from S1 to S8 and S9 is dropped.
    store.shortcuts[1].isActive = false;
    observation = EditorObservation{CoachRadarDestination::palettes, "Work", std::nullopt};
    // The summary takes the title of the target, not its identifier "b", and puts the state in
    // brackets after it.
    focus = PointerHelpFocus{PointerHelpTarget{"b", "Save & Activate", "", {}, ""},
                             PointerHelpFocus::State::recent};
    OrvexCoachContextProvider provider(configuration());
    EXPECT_EQ(provider.configurationSummary(),
              "Product: Orvex Pro\nEngine running: no\nFront app: unknown\nShortcuts: 10 total, 9 "
              "active\nActions: 0\nLaunchers: 0\nContexts: 6\nMenus: 2\nPalettes: 0\nContexts: "
              "C1, C2, C3, C4, C5\nVisible menus: Main Menu, Tools\nExample shortcuts: S1, S2, S3, "
              "S4, S5, S6, S7, S8\nEditor focus: area Palettes · context Work\nPointer focus: Save "
              "& Activate (recent)");
}

TEST_F(OrvexCoachContextProviderTest, ShortcutDetailsDescribeEveryLauncherKind) {
    store.actions = named<Action>({"Open Mail", "Type"});
    store.contexts = named<Context>({"Work"});
    // One trigger of each kind, in the order the expected launcher list prints them. Several kinds
    // print as numbers: weekly as 1, quit as 1, didWake as 2 and ownContext as 1. The modifier
    // mask 0xE0000 prints as ⌃⌥⇧.
    const TriggerType triggers[] = {
        HotkeyTrigger{.keycode = *KeyCodeMap::keyCode("M"), .modifiers = 0xE0000},
        DateTrigger{.kind = DateTriggerKind::weekly, .time = "7:30"},
        ApplicationTrigger{.event = ApplicationEvent::quit, .applicationPath = "/usr/bin/mail"},
        SystemTrigger{.event = SystemEventKind::didWake},
        ContextTrigger{.kind = ContextTriggerKind::ownContext},
        UsbTrigger{.vendorID = 1133, .productID = 49271},
        CalendarTrigger{},
        NetworkTrigger{},
    };
    Shortcut shortcut{.id = 1, .name = "Mail Things", .isActive = false};
    // Id 9 has no action in the store. It is skipped without a gap, so the text reads "Open Mail,
    // Type" in the order of the references.
    shortcut.actions = {{.id = 1}, {.id = 9}, {.id = 2}};
    for (const TriggerType& trigger : triggers) {
        // The launcher and the reference to it must carry the same id, because the details are
        // found by looking up each reference in the document.
        const EntityID id = store.takeNextID(EntityKind::launcher);
        store.launchers.push_back(Launcher{.id = id, .name = "", .trigger = trigger});
        shortcut.launchers.push_back({.id = id});
    }
    // No launcher has id 99, so this reference must vanish from the text; the same goes for
    // context 5 on the next line.
    shortcut.launchers.push_back({.id = 99});
    shortcut.contexts = {{.id = 1}, {.id = 5}};
    shortcut.repeatCount = 3;
    shortcut.repeatPause = 1.5;
    store.shortcuts.push_back(shortcut);
    // Only id and name are set, so this one shows the defaults: active, a repeat count of 1 and a
    // pause printed as 0.0.
    store.shortcuts.push_back(Shortcut{.id = 2, .name = "Bare"});

    OrvexCoachContextProvider provider(configuration());
    // The lookup ignores letter case, and the heading prints the stored spelling rather than the
    // one asked for.
    EXPECT_EQ(provider.shortcutInfo("mail THINGS"),
              "Shortcut: Mail Things\nActive: no\nActions: Open Mail, Type\nLaunchers: hotkey "
              "⌃⌥⇧M, date 1 at 7:30, app 1 /usr/bin/mail, system 2, context trigger 1, usb "
              "1133:49271, calendar change, network change\nContexts: Work\nRepeat count: "
              "3\nRepeat pause: 1.5");
    EXPECT_EQ(provider.shortcutInfo("Bare"),
              "Shortcut: Bare\nActive: yes\nActions: none\nLaunchers: none\nContexts: none\nRepeat "
              "count: 1\nRepeat pause: 0.0");
    // An unknown name gives an empty result rather than a text saying so, which leaves the wording
    // to the caller.
    EXPECT_EQ(provider.shortcutInfo("Missing"), std::nullopt);
}

TEST_F(OrvexCoachContextProviderTest, RecentActivityWithoutAnEngine) {
    OrvexCoachContextProvider provider(configuration());
    // Without an engine there is no log to read, so the reply is a fixed sentence instead of an
    // empty string.
    EXPECT_EQ(provider.recentActivity(5), "No recent live Orvex activity is available.");
}

TEST_F(OrvexCoachContextProviderTest, HandsRecognisedQuestionsToTheLocalAnswers) {
    OrvexCoachContextProvider provider(configuration());
    // An empty result means the question was not recognised, which is different from the
    // recognised one below that returns an empty answer.
    EXPECT_EQ(provider.handleLocalActionRequest("Tell me a joke"), std::nullopt);
    const auto recommended =
        provider.handleLocalActionRequest("What hotkey would be best for opening Safari?");
    ASSERT_TRUE(recommended);
    EXPECT_EQ(recommended->answer, "I recommend ⌃⌥⇧S for opening Safari.");
    const auto speech = provider.handleLocalActionRequest("How do I set up speech?");
    ASSERT_TRUE(speech);
    // The reply to this question is carried by the lesson, so the answer text is left empty. A
    // caller must look at both.
    EXPECT_EQ(speech->answer, "");
    EXPECT_TRUE(speech->lesson);

    const auto created =
        provider.handleLocalActionRequest("Create a hotkey shortcut to run Safari in Orvex");
    ASSERT_TRUE(created);
    EXPECT_THAT(created->answer, HasSubstr("I created a Orvex shortcut named \"Launch Safari\""));
    // The new shortcut got here through storeSaver, so this checks the saved document and not just
    // the wording of the answer.
    ASSERT_EQ(store.shortcuts.size(), 1u);
    // The second request loads the document again, finds the shortcut made by the first and
    // reports it instead of adding a duplicate.
    const auto again =
        provider.handleLocalActionRequest("Create a hotkey shortcut to run Safari in Orvex");
    EXPECT_THAT(again->answer, HasSubstr("already exists"));
    EXPECT_EQ(store.shortcuts.size(), 1u);
}

// The base manual is searched once: a manual file, then the cache, then the fixed sentence.
class CoachBaseManualTest : public OrvexCoachContextProviderTest {
  protected:
    // The home comes first because the defaults file and the cache are both placed under its
    // paths, and members are built in declaration order.
    testing::TemporaryHome home;
    FileUserDefaults defaults{home.paths().userDefaultsFile()};
    std::shared_ptr<CoachManualCache> cache = std::make_shared<CoachManualCache>(
        home.paths(), defaults, [](const std::string&) { return true; });
    // Serves as file content, cache content and expected result, so the tests can compare whole
    // texts.
    std::string longText = std::string(300, 'm');

    // Adds the shared cache to the in-memory configuration. Tests keep access to the same cache
    // object and can fill or inspect it from outside the provider.
    CoachProviderConfiguration withCache() {
        CoachProviderConfiguration config = configuration();
        config.manualCache = cache;
        return config;
    }
};

TEST_F(CoachBaseManualTest, AManualFileIsUsedKeptAndFollowedByTheImportedManuals) {
    const auto file = home / "manual.md";
    // The temporary stream closes at the end of this statement, which flushes the text before the
    // provider opens the file.
    std::ofstream(file) << longText;
    CoachProviderConfiguration config = withCache();
    config.manualPath = file.string();
    importedSuffix = "\n--- REFERENCE MANUAL: extra";
    OrvexCoachContextProvider provider(config);
    EXPECT_EQ(provider.manualText(), longText + importedSuffix);
    // Only the base manual is kept, in the provider and in the cache. Storing the imported part as
    // well would append it a second time on the next call.
    EXPECT_EQ(provider.cachedManual(), longText);
    EXPECT_EQ(cache->usableManual(), longText);
    // Found once, the manual stays even when the file goes.
    std::filesystem::remove(file);
    EXPECT_EQ(provider.manualText(), longText + importedSuffix);
}

TEST_F(CoachBaseManualTest, TheCacheStandsInForAMissingFile) {
    // Fills the cache before the provider exists, as an earlier run would have done. The path
    // below names a file that is not there, so the cache is the next source.
    cache->write(longText);
    CoachProviderConfiguration config = withCache();
    config.manualPath = (home / "missing.md").string();
    OrvexCoachContextProvider provider(config);
    EXPECT_EQ(provider.manualText(), longText);
}

TEST_F(CoachBaseManualTest, WithoutAnyManualTheFixedSentenceIsUsedAndNotKept) {
    CoachProviderConfiguration config = withCache();
    config.manualPath = (home / "missing.md").string();
    OrvexCoachContextProvider provider(config);
    EXPECT_EQ(provider.manualText(),
              "Orvex Pro manual unavailable. Answer using live configuration and be explicit "
              "about uncertainty.");
    // The fixed sentence must not be remembered as the manual, or the search would stop and the
    // file written below would go unnoticed.
    EXPECT_EQ(provider.cachedManual(), std::nullopt);
    // A manual that appears later is found.
    std::ofstream(home / "missing.md") << longText;
    EXPECT_EQ(provider.manualText(), longText);
}

// The default closures without an engine in this process: they read and write the document file
// of the data home the environment names.
class CoachStoredDocumentTest : public ::testing::Test {
  protected:
    testing::TemporaryHome home;
    EditorObservationCenter editorObservation;
    PointerHelpCenter pointerHelp;
    CoachManualLibrary manuals{home.paths()};
    // Holds each variable's earlier value, with an empty optional for one that was not set, so
    // that TearDown can tell unset from empty.
    std::vector<std::pair<std::string, std::optional<std::string>>> savedEnvironment;

    // Points the data, state and config folders into the temporary home before a provider is
    // built, so the default closures cannot touch the real document of whoever runs the tests.
    void SetUp() override {
        for (const auto& [name, folder] :
             {std::pair{"XDG_DATA_HOME", "data"}, std::pair{"XDG_STATE_HOME", "state"},
              std::pair{"XDG_CONFIG_HOME", "config"}, std::pair{"ORVEX_CLOUD_DIR", ""}}) {
            const char* old = std::getenv(name);
            // The value is copied before setenv or unsetenv runs, because either call may
            // invalidate the pointer that getenv returned.
            savedEnvironment.emplace_back(name,
                                          old ? std::optional<std::string>(old) : std::nullopt);
            // A pair with an empty folder removes its variable, so a value inherited from the
            // surrounding environment cannot redirect the test.
            if (*folder) {
                ::setenv(name, (home / folder).c_str(), 1);
            } else {
                ::unsetenv(name);
            }
        }
    }
    // The environment belongs to the whole process, so without this later tests would go on using
    // this test's home.
    void TearDown() override {
        for (const auto& [name, value] : savedEnvironment) {
            value ? ::setenv(name.c_str(), value->c_str(), 1) : ::unsetenv(name.c_str());
        }
    }

    // Leaves the loading, saving and observing closures unset, so CoachProviderDefaults::apply
    // supplies them. The application path is fixed, so the result does not depend on what is
    // installed.
    OrvexCoachContextProvider provider() {
        CoachProviderConfiguration config;
        config.engineProvider = [] { return std::shared_ptr<OXEngine>(); };
        config.appPathResolver = [](const std::string&) {
            return std::optional<std::string>("/usr/share/applications/safari.desktop");
        };
        config.importedManuals = [](const std::string& base) { return base; };
        CoachProviderDefaults::apply(config, {editorObservation, pointerHelp, manuals});
        return OrvexCoachContextProvider(std::move(config));
    }

    // The path where the tests place a document and expect to find one; it has to agree with the
    // folder the default closures derive from the environment.
    std::filesystem::path documentFile() const {
        return home.paths().documentFolder() / "DataStore.json";
    }
};

// The defaults read the centres the host built and keeps, not any of the process's.
TEST_F(CoachStoredDocumentTest, TheDefaultsReadTheCentresTheHostHandsIn) {
    CoachProviderConfiguration config;
    config.engineProvider = [] { return std::shared_ptr<OXEngine>(); };
    CoachProviderDefaults::apply(config, {editorObservation, pointerHelp, manuals});
    // Before any update both closures return empty values, so the matches further down can come
    // only from the updates made in between.
    EXPECT_FALSE(config.editorObservationProvider());
    EXPECT_FALSE(config.pointerHelpFocusProvider());

    const EditorObservation shown{CoachRadarDestination::shortcuts, "Work", std::nullopt};
    // This update happens after apply(), so the closures must read the centre when called rather
    // than hold a copy from the time they were bound.
    editorObservation.update(shown);
    PointerHelpTarget target;
    target.identifier = "area.shortcuts";
    target.title = "Shortcuts";
    pointerHelp.update(target, SystemClock::instance().now());

    EXPECT_EQ(config.editorObservationProvider(), shown);
    const std::optional<PointerHelpFocus> focus = config.pointerHelpFocusProvider();
    ASSERT_TRUE(focus);
    EXPECT_EQ(focus->target, target);
    // Compares with the library's own result, which proves the closure forwards to the library
    // that was handed in without fixing its text here.
    EXPECT_EQ(config.importedManuals("base"), manuals.appended("base"));
}

// A file that fails to parse must not be taken for an empty document: saving the new shortcut on
// top of that would erase everything the user had.
TEST_F(CoachStoredDocumentTest, ADocumentThatDoesNotReadIsNeverReplaced) {
    // Opening an output stream does not create missing folders, so the parent has to exist before
    // the broken file is written.
    std::filesystem::create_directories(documentFile().parent_path());
    // JSON cut off in the middle of a value, as an interrupted write could leave it.
    const std::string garbage = "{\"shortcuts\": [tr";
    std::ofstream(documentFile()) << garbage;

    const auto answer =
        provider().handleLocalActionRequest("Create a hotkey shortcut to run Safari");
    ASSERT_TRUE(answer);
    EXPECT_THAT(answer->answer, HasSubstr("could not be read")) << answer->answer;
    EXPECT_THAT(answer->answer, HasSubstr("Nothing was created."));
    // The user's bytes are still there (in place or set aside) and no new document replaced them.
    bool garbageKept = false;
    for (const auto& entry :
         std::filesystem::recursive_directory_iterator(home.paths().documentFolder())) {
        std::ifstream file(entry.path());
        const std::string text{std::istreambuf_iterator<char>(file), {}};
        // One file with the exact bytes is enough, whatever its name, so the result accumulates
        // over all entries.
        garbageKept = garbageKept || text == garbage;
        // A created shortcut would be named "Launch" plus the application, so this word in a file
        // would show that a new document had been written.
        EXPECT_EQ(text.find("Launch"), std::string::npos) << entry.path();
    }
    EXPECT_TRUE(garbageKept);
}

// The counterpart of the unreadable file: when no document exists there is nothing to lose, so a
// new one is started and saved.
TEST_F(CoachStoredDocumentTest, WithoutAnyDocumentTheShortcutStartsOne) {
    const auto answer =
        provider().handleLocalActionRequest("Create a hotkey shortcut to run Safari");
    ASSERT_TRUE(answer);
    EXPECT_THAT(answer->answer, HasSubstr("The shortcut was saved to Orvex's data."));
    std::ifstream file(documentFile());
    const std::string text{std::istreambuf_iterator<char>(file), {}};
    // The lower-case name matches the file name safari.desktop from the resolver, not the "Safari"
    // in the question.
    EXPECT_THAT(text, HasSubstr("Launch safari"));
}

// The provider's own closures over a real engine on the simulated desktop: the document it reads
// and saves is the engine's.
class CoachProviderEngineTest : public ::testing::Test, protected testing::FakeEngineHome {
  protected:
    EditorObservationCenter editorObservation;
    PointerHelpCenter pointerHelp;
    // The home is inherited from FakeEngineHome. Base classes are built before members, so its
    // paths are ready here.
    CoachManualLibrary manuals{home.paths()};

    // The configuration must be complete before startEngine, which takes it over by move.
    void SetUp() override {
        OXEngineConfiguration config = configuration();
        config.debugLogWritesFile = false;
        startEngine(std::move(config));
    }
    void TearDown() override { dropEngine(); }

    OrvexCoachContextProvider provider() {
        CoachProviderConfiguration config;
        // Returns the fixture's engine pointer at the time of each call, so the provider works on
        // the same engine the test inspects.
        config.engineProvider = [this] { return engine; };
        config.appPathResolver = [](const std::string&) {
            return std::optional<std::string>("/usr/share/applications/safari.desktop");
        };
        config.importedManuals = [](const std::string& base) { return base; };
        CoachProviderDefaults::apply(config, {editorObservation, pointerHelp, manuals});
        return OrvexCoachContextProvider(std::move(config));
    }
};

TEST_F(CoachProviderEngineTest, CreatesIntoTheEnginesDocumentAndSavesIt) {
    const auto answer =
        provider().handleLocalActionRequest("Create a hotkey shortcut to run Safari");
    ASSERT_TRUE(answer);
    // The wording differs from the case without an engine, where the answer says the shortcut was
    // saved to Orvex's data.
    EXPECT_THAT(answer->answer,
                HasSubstr("The shortcut is available in the current Orvex session."));
    ASSERT_EQ(engine->dataStore().shortcuts.size(), 1u);
    EXPECT_EQ(engine->dataStore().shortcuts.front().name, "Launch safari");
    // Guards the back() call below, which is undefined on an empty list.
    ASSERT_FALSE(saved.empty());
    // The last document saved must equal the one in the engine, so the shortcut is neither only in
    // memory nor only in storage.
    EXPECT_EQ(saved.back(), engine->dataStore());
}

TEST_F(CoachProviderEngineTest, TheCreatedShortcutLaunchesTheApplication) {
    // The path has to equal the one the resolver returns, because the created shortcut refers to
    // the application by that path.
    desktop->installApplication(
        {.name = "Safari", .path = "/usr/share/applications/safari.desktop"});
    ASSERT_TRUE(provider().handleLocalActionRequest("Create a hotkey shortcut to run Safari"));
    std::optional<ExecutionOutcome> outcome;
    // A true result only says the request was accepted. The outcome arrives later through the
    // callback, once the simulated clock has moved.
    ASSERT_TRUE(engine->runShortcut(engine->dataStore().shortcuts.front().id,
                                    [&](const ExecutionOutcome& result) { outcome = result; }));
    // Moves the simulated time by exactly the delay the engine puts before a requested run, so the
    // test does not really wait.
    driver.advance(OXEngine::runRequestDelay);
    ASSERT_TRUE(outcome);
    EXPECT_TRUE(outcome->succeeded()) << outcome->error.value_or("");
    const auto front = platform.workspace->frontmostApplication();
    ASSERT_TRUE(front);
    EXPECT_EQ(front->path, "/usr/share/applications/safari.desktop");
}

TEST_F(CoachProviderEngineTest, AFailedSaveLeavesTheEnginesDocumentAsItWas) {
    // Saving has to fail before the request is made, and the copy below has to be taken before it
    // too, or there would be nothing unchanged to compare with.
    failSaves = true;
    const DataStore before = engine->dataStore();
    const auto answer =
        provider().handleLocalActionRequest("Create a hotkey shortcut to run Safari");
    ASSERT_TRUE(answer);
    // The reason for the failed save reaches the user in the answer instead of being swallowed.
    EXPECT_THAT(answer->answer, HasSubstr("disk full"));
    EXPECT_EQ(engine->dataStore(), before);
}

TEST_F(CoachProviderEngineTest, TheSummaryAndActivityReadTheEngine) {
    engine->appendLog("Mail", "Ran", false);
    engine->appendLog("Notes", "Failed to open", true);
    // Lets pending loop work finish before the log is read.
    driver.runUntilIdle();
    const std::string activity = provider().recentActivity(1);
    // A limit of 1 returns the newest entry alone. The time in brackets is matched loosely because
    // its value does not matter, while regex_match still rejects any extra text around the entry.
    EXPECT_TRUE(std::regex_match(activity, std::regex(R"(\[[^\]]+\] ERROR Notes: Failed to open)")))
        << activity;
    const std::string two = provider().recentActivity(5);
    // Newest first: the later Notes entry is followed directly by a line break and the bracket
    // that opens the older one.
    EXPECT_THAT(two, HasSubstr("ERROR Notes: Failed to open\n["));
    EXPECT_THAT(two, HasSubstr("] OK Mail: Ran"));
    EXPECT_THAT(provider().configurationSummary(), HasSubstr("\nEngine running: yes\n"));
}

TEST_F(CoachProviderEngineTest, TheGuidedEditorLinkGoesToTheWorkspace) {
    const auto answer = provider().handleLocalActionRequest(
        "Guide me through creating a shortcut for Safari in Orvex");
    ASSERT_TRUE(answer);
    EXPECT_THAT(answer->answer, HasSubstr("I brought Orvex forward"));
    bool opened = false;
    // The journal may hold other lines, so one match anywhere is enough. The search text ends at
    // "hotkey=" because the suggested key is not what this test checks.
    for (const std::string& line : desktop->journalLines()) {
        opened =
            opened || line.find("orvex://editor?guide=create-launch-shortcut&app=safari&hotkey=") !=
                          std::string::npos;
    }
    EXPECT_TRUE(opened);
}

}  // namespace
}  // namespace orvex
