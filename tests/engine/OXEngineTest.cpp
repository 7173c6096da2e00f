/*
 * Drives a whole engine on a simulated desktop, with a clock and run loop that move only as far as
 * a case moves them. A case fills the document and adjusts the platform or configuration first,
 * then builds the engine, because construction and start already read them. It then hands the
 * engine events directly or through the desktop and lets the loop run until nothing is queued.
 * Results are read from the actions that ran, the saved documents, the debug lines and the
 * activity log, which lists its newest entry first. The storage cases replace load and save with a
 * file held in memory, so that a change from another machine can be placed between two steps.
 */
#include <algorithm>
#include <map>

#include "OXEngineFixture.h"
#include "base/SystemLog.h"
#include "plugins/PluginClassNames.h"
#include "plugins/actions/ActionPluginRegistry.h"
#include "secrets/AIActionKeyStore.h"
#include "secrets/InMemorySecretBackend.h"
#include "secrets/OrvexKeychain.h"
#include "secrets/SecretMarker.h"
#include "triggers/HotkeyManager.h"

namespace orvex::engine_test {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::Not;

using OXEngineTest = OXEngineFixture;

// Without a bundleID the identifier keeps its default instead of being set to an empty string, so
// an application known by its path alone can be described.
AppInfo app(const std::string& path, const std::string& bundleID = "") {
    AppInfo info;
    info.bundleURL = path;
    if (!bundleID.empty()) {
        info.bundleIdentifier = bundleID;
    }
    return info;
}

TEST_F(OXEngineTest, StartsItselfOnTheNextLoopTurnAndStartingTwiceLogsStartedOnce) {
    // The loop is held still here, otherwise the queued start would already have happened and the
    // state before it could not be seen.
    makeEngine(std::nullopt, /*runLoop=*/false);
    EXPECT_FALSE(engine->isRunning());
    EXPECT_EQ(OXEngine::shared(), engine);

    driver.runUntilIdle();
    EXPECT_TRUE(engine->isRunning());
    EXPECT_TRUE(desktop->isKeyboardTapInstalled());
    // A second start on a running engine must add nothing: the exact match below would fail on a
    // second "Started" entry.
    engine->start();
    driver.runUntilIdle();
    EXPECT_THAT(log(), ElementsAre("Engine: Started"));

    engine->stop();
    driver.runUntilIdle();
    EXPECT_FALSE(engine->isRunning());
    EXPECT_FALSE(desktop->isKeyboardTapInstalled());
    // Entries come newest first, so "Stopped" stands before "Started" although it was written
    // later. Every ordered comparison of log() below has to be read from its end.
    EXPECT_THAT(log(), ElementsAre("Engine: Stopped", "Engine: Started"));
}

TEST_F(OXEngineTest, StartMakesTheLinkRunTokenOnceAndKeepsAnExistingOne) {
    makeEngine();
    const auto token =
        OrvexKeychain::load(*platform.secretStore, OrvexKeychain::Account::urlSchemeRunToken);
    ASSERT_TRUE(token);
    EXPECT_EQ(token->size(), 32u);
    // find_first_not_of gives npos only if no character lies outside the set, so this asks for 32
    // uppercase hexadecimal digits; a lowercase "a" would already fail.
    EXPECT_EQ(token->find_first_not_of("0123456789ABCDEF"), std::string::npos) << *token;

    // A restart goes through the same start path again. Reading the store afresh and comparing
    // with the first value shows that an existing token is kept; a new one would break whatever
    // still holds the old one.
    engine->stop();
    engine->start();
    EXPECT_EQ(OrvexKeychain::load(*platform.secretStore, OrvexKeychain::Account::urlSchemeRunToken),
              token);
}

TEST_F(OXEngineTest, StaysStoppedAndShowsTheConflictWhileTheOlderEditionRuns) {
    int alerts = 0;
    // Both hooks have to be in the configuration before it is moved into makeEngine, since the
    // conflict is looked for when the engine starts.
    auto config = configuration();
    config.isLegacyAppRunning = [] { return true; };
    config.showLegacyConflictAlert = [&alerts] { ++alerts; };
    makeEngine(std::move(config));
    EXPECT_FALSE(engine->isRunning());
    EXPECT_EQ(alerts, 1);
    // The refused start leaves no trace in the activity log, not even a "Started" entry that a
    // later stop would have to answer.
    EXPECT_THAT(log(), IsEmpty());
}

TEST_F(OXEngineTest, ConstructionGivesTheDocumentAMainMenuAndRegistersEveryActionKind) {
    makeEngine();
    EXPECT_EQ(engine->dataStore().menus.size(), 1u);
    // The exact number makes a kind added to or dropped from the list show up here. ASSERT ends
    // the case at once, so the loop does not go over a list of the wrong length.
    ASSERT_EQ(actionPluginClasses().size(), 31u);
    for (std::string_view name : actionPluginClasses()) {
        // The plug-in map is asked with a std::string built from the view, and the name is
        // streamed so that a failure says which kind is not registered.
        EXPECT_TRUE(engine->pluginRunner()->plugins().contains(std::string(name))) << name;
    }
    // Kinds this desktop has no counterpart for fail and say why; they never pretend to have
    // worked.
    std::optional<PluginResult> result;
    // The loop is not run between this call and the check, so the failure has to be answered while
    // testSingleAction is still on the stack.
    engine->testSingleAction(
        Action{.id = 9, .name = "Script", .pluginClass = std::string(plugin_class::appleScript)},
        [&result](const PluginResult& answer) { result = answer; });
    // Testing the optional first keeps the dereference from touching an empty result when no
    // answer came.
    ASSERT_TRUE(result && result->is<PluginResult::Failure>());
    EXPECT_EQ(result->as<PluginResult::Failure>()->message,
              "AppleScript is not available on this system; a shell command or JavaScript action "
              "can do the work instead");
}

TEST_F(OXEngineTest, TapFailureIsLoggedAndRecoveryIsAnnouncedOnceAccessibilityIsGranted) {
    // The permission is taken away before the engine exists, so that its first attempt to install
    // the keyboard tap is the one that fails.
    desktop->setPermission(fake::Permission::accessibility, false);
    makeEngine();
    // A keyboard that cannot be read does not stop the engine: it runs on without hotkeys.
    EXPECT_TRUE(engine->isRunning());
    // Read from the end, the failure was logged first and "Started" after it: the hotkey manager
    // is tried before the engine reports its start.
    EXPECT_THAT(
        log(),
        ElementsAre(
            "Engine: Started",
            "Engine: Failed to start hotkey manager — hotkeys need the keyboard of an X11 session "
            "(its key grabs and XInputExtension), which is not available; run "
            "Orvex in an X11 session whose DISPLAY it can open (error)"));

    desktop->setPermission(fake::Permission::accessibility, true);
    // One retry interval is enough for the next attempt. The permission has to be back before the
    // clock moves, or that attempt would fail as well.
    driver.advance(HotkeyManager::accessibilityRetryInterval);
    EXPECT_TRUE(desktop->isKeyboardTapInstalled());
    // front() is the newest entry, so the recovery was announced after both start lines.
    EXPECT_EQ(log().front(), "Engine: The keyboard is available — hotkeys are now active");
    EXPECT_THAT(debugLines(),
                Contains("HotkeyManager recovered once the keyboard became available"));
}

// USB device and calendar launchers never fire on this system: the activity log says so once
// for each, at the start and when a new one arrives with the document, never again on restarts.
TEST_F(OXEngineTest, LaunchersThatCanNeverFireHereAreNamedOnceEach) {
    // Each name is set on store.launchers.back() right after the launcher is added, because the
    // log names launchers and the helper takes only a trigger.
    addLauncher(UsbTrigger{.productName = "Stick"});
    store.launchers.back().name = "Stick plugged in";
    addLauncher(CalendarTrigger{});
    store.launchers.back().name = "Meeting";
    // This launcher can fire here. It stands among the others so that a line naming every
    // launcher, and not just the impossible ones, would break the exact match below.
    addLauncher(SystemTrigger{SystemEventKind::willSleep});
    makeEngine();
    const std::string stick =
        "Engine: The launcher “Stick plugged in” can never fire on this system: USB device "
        "triggers are not yet supported in Orvex Pro 2.0. (error)";
    const std::string meeting =
        "Engine: The launcher “Meeting” can never fire on this system: Calendar triggers are not "
        "yet supported in Orvex Pro 2.0. (error)";
    // Oldest to newest this is "Started", the stick, the meeting: the lines follow the stored
    // order of the launchers, after the start itself.
    EXPECT_THAT(log(), ElementsAre(meeting, stick, "Engine: Started"));

    engine->stop();
    engine->start();
    // The edit is made on a copy and handed back whole. The two old launchers are still in it, so
    // setDataStore has to tell the new one from those already named.
    DataStore edited = engine->dataStore();
    edited.launchers.push_back(
        Launcher{.id = 90, .name = "Other stick", .trigger = UsbTrigger{.productName = "Other"}});
    engine->setDataStore(edited);
    driver.runUntilIdle();
    const auto lines = log();
    // By now the stick has been met at two starts and in one changed document, yet its line is
    // there once; the same holds for the meeting.
    EXPECT_EQ(std::count(lines.begin(), lines.end(), stick), 1);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), meeting), 1);
    EXPECT_EQ(lines.front(),
              "Engine: The launcher “Other stick” can never fire on this system: USB device "
              "triggers are not yet supported in Orvex Pro 2.0. (error)");
}

// A keyboard that reports a hotkey's press alone, as GNOME's desktops do, and whose desktop
// says why a stroke it refused cannot fire: the fake desktop's tap with those differences. It
// keeps the handlers it was given, so that a test can refuse a stroke.
class PressOnlyTap final : public KeyboardTap {
  public:
    // Everything not overridden with an answer of its own goes to the wrapped tap, so the
    // simulated desktop still sees installs, removals and published strokes.
    explicit PressOnlyTap(std::shared_ptr<KeyboardTap> tap) : tap_(std::move(tap)) {}
    bool install(KeyboardTapHandlers handlers) override {
        // The handlers are copied before they are passed on, so both this tap and the wrapped one
        // hold a full set.
        installed = handlers;
        return tap_->install(handlers);
    }
    void remove() override { tap_->remove(); }
    bool isInstalled() const override { return tap_->isInstalled(); }
    void setEnabled(bool enabled) override { tap_->setEnabled(enabled); }
    bool isEnabled() const override { return tap_->isEnabled(); }
    void publishSwallowableStrokes(const SwallowableStrokes& strokes) override {
        tap_->publishSwallowableStrokes(strokes);
    }
    bool isInputMonitoringPermitted() const override { return true; }
    // The text is placed in the middle of a log sentence, after "it fires on a held key, and", so
    // it is written without a capital or a full stop.
    std::optional<std::string> pressOnlyReason() const override { return "presses only here"; }
    // The stroke is ignored: whichever one is asked about, the reason is the same, and the case
    // that refuses a stroke finds it again in the log.
    std::optional<std::string> whyStrokeUnavailable(const KeyStroke&) const override {
        return "the user refused it here";
    }

    // Without handlers until install is called, and left as it is by remove, so a case must have a
    // started engine before it calls one of them.
    KeyboardTapHandlers installed;

  private:
    std::shared_ptr<KeyboardTap> tap_;
};

TEST_F(OXEngineTest, OnAKeyboardOfPressesAloneHoldsReleasesAndSequencesAreNamedAndTakeNoChord) {
    constexpr uint64_t chord = KeyFlags::control | KeyFlags::option;
    // "Tap" and "Hold" share key 40 with the same modifiers, while the other two have keys of
    // their own. That tells a chord dropped for good from one that is kept because another
    // launcher still needs it.
    const std::pair<const char*, HotkeyTrigger> launchers[] = {
        {"Tap", HotkeyTrigger{.keycode = 40, .modifiers = chord}},
        {"Hold", HotkeyTrigger{.keycode = 40, .modifiers = chord, .holdDuration = 1.0f}},
        {"Release", HotkeyTrigger{.keycode = 41, .modifiers = chord, .releaseOnly = true}},
        {"Two keys", HotkeyTrigger{.keycode = 42, .modifiers = chord, .secondKeycode = 43}},
    };
    for (const auto& [name, hotkey] : launchers) {
        addLauncher(hotkey);
        store.launchers.back().name = name;
    }
    // The wrapper has to take the place of the platform's tap before the engine is built, because
    // the engine takes its keyboard from the platform.
    platform.keyboardTap = std::make_shared<PressOnlyTap>(platform.keyboardTap);
    makeEngine();
    const std::string never = "Engine: The launcher “";
    // The lines appear in reverse of the stored order, "Hold" having been logged first. "Tap" has
    // no line, because a press is all it needs.
    EXPECT_THAT(log(),
                ElementsAre(never + "Two keys” can never fire on this system: it is a key "
                                    "sequence, and presses only here (error)",
                            never + "Release” can never fire on this system: it fires on the "
                                    "key's release, and presses only here (error)",
                            never + "Hold” can never fire on this system: it fires on a held "
                                    "key, and presses only here (error)",
                            "Engine: Started"));
    // Only the tap's chord is taken from applications; the hold shares it.
    EXPECT_EQ(*desktop->swallowableStrokes().firstStrokes, (std::vector<KeyStroke>{{40, chord}}));
    // The restart looks at the same launchers again; the count of three below shows that none is
    // named a second time.
    engine->stop();
    engine->start();
    const auto lines = log();
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const std::string& line) {
                                return line.find("can never fire") != std::string::npos;
                            }),
              3);
}

TEST_F(OXEngineTest, AStrokeTheDesktopRefusedIsLoggedWithTheDesktopsReason) {
    constexpr uint64_t chord = KeyFlags::control | KeyFlags::option;
    addLauncher(HotkeyTrigger{.keycode = 40, .modifiers = chord});
    // The typed pointer is kept next to the platform's, as the handlers can only be reached
    // through PressOnlyTap and not through KeyboardTap.
    auto tap = std::make_shared<PressOnlyTap>(platform.keyboardTap);
    platform.keyboardTap = tap;
    makeEngine();
    // Shows that the engine passed a handler for refused strokes at all, before it is called on
    // the next line.
    ASSERT_TRUE(tap->installed.onStrokeUnavailable);
    tap->installed.onStrokeUnavailable({40, chord});
    driver.runUntilIdle();
    // Key 40 with control and option is written as Ctrl+Alt+K, and the end of the line is the
    // tap's own answer from whyStrokeUnavailable.
    EXPECT_THAT(log(), Contains("Engine: The hotkey Ctrl+Alt+K cannot fire: the user refused it "
                                "here (error)"));
}

TEST_F(OXEngineTest, FiredLauncherRunsItsEligibleShortcutsInStoredOrder) {
    // Ids count separately for each kind of entity, so this launcher and the context "always" are
    // both 1, which explains the two different ones in the debug lines below.
    const EntityID launcher = addLauncher(SystemTrigger{SystemEventKind::willSleep});
    const EntityID always = addContext(ContextCondition::always);
    const EntityID elsewhere = addContext(ContextCondition::applicationFrontmost, "/apps/Mail");
    const EntityID a1 = addAction("a1");
    const EntityID a2 = addAction("a2");
    const EntityID b1 = addAction("b1");
    const EntityID x = addAction("x");
    addShortcut("First", {a1, a2}, {{launcher, true}});
    // A disabled reference to the launcher means that the shortcut does not belong to it at all:
    // it is passed over without even a "Skipped" entry.
    addShortcut("Disabled reference", {x}, {{launcher, false}});
    addShortcut("Inactive", {x}, {{launcher, true}}, {}, /*isActive=*/false);
    addShortcut("Wrong context", {x}, {{launcher, true}}, {{elsewhere, true}});
    // The context itself holds, but the reference to it is switched off. The shortcut still counts
    // as restricted and is skipped, instead of being treated like "First", which names no context.
    addShortcut("Disabled context", {x}, {{launcher, true}}, {{always, false}});
    // One active context among those referenced is enough: "elsewhere" does not hold, "always"
    // does, so the shortcut runs.
    addShortcut("Second", {b1}, {{launcher, true}}, {{elsewhere, true}, {always, true}});
    makeEngine();

    engine->fireShortcutsForLauncher(launcher);
    driver.runUntilIdle();

    // "x" belongs to the four shortcuts that must not run, so any one of them slipping through
    // would show here. The actions of "First" are finished before "Second" begins.
    EXPECT_THAT(ran, ElementsAre("a1", "a2", "b1"));
    // From the end: the three skips in stored order, then "First" and "Second". All shortcuts are
    // judged before the first one is triggered.
    EXPECT_THAT(log(), ElementsAre("Second: Triggered", "First: Triggered",
                                   "Disabled context: Skipped — required context is not active",
                                   "Wrong context: Skipped — required context is not active",
                                   "Inactive: Skipped — shortcut is inactive", "Engine: Started"));
    const auto lines = debugLines();
    // All six stored shortcuts are counted, also the one with the disabled reference; "eligible"
    // on the next line counts only "First" and "Second".
    EXPECT_THAT(lines, Contains("fireShortcutsForLauncher: launcher=1, total shortcuts=6"));
    EXPECT_THAT(lines, Contains("eligible shortcuts: 2"));
    EXPECT_THAT(lines, Contains("  executing: 'First' (active=true, actions=2)"));
    EXPECT_THAT(lines, Contains("  shortcut 'Inactive' — SKIPPED (not active)"));
    EXPECT_THAT(lines, Contains("  shortcut 'First' — eligible (no context restrictions)"));
    EXPECT_THAT(lines, Contains("  activeContextIDs: [1]"));
    EXPECT_THAT(lines, Contains("  context 2: reference enabled=true, exists=true, active=false"));
    EXPECT_THAT(lines, Contains("  context check result: false"));
}

TEST_F(OXEngineTest, FrontAppSwitchFiresTheNewAppsLaunchersBeforeTheOldOnes) {
    // Each action is named after the event that should run it, so the list of what ran reads as
    // the order of events.
    const EntityID mail = addAction("mail frontmost");
    const EntityID notes = addAction("notes left front");
    const EntityID launched = addAction("notes launched");
    const EntityID quit = addAction("notes quit");
    addShortcut(
        "M", {mail},
        {{addLauncher(ApplicationTrigger{ApplicationEvent::becameFrontmost, "/apps/Mail"}), true}});
    addShortcut(
        "N", {notes},
        {{addLauncher(ApplicationTrigger{ApplicationEvent::stoppedBeingFrontmost, "/apps/Notes"}),
          true}});
    // Stored after "M" and "N", yet its action has to come first in the result: across events the
    // order of arrival decides, not the order of storage.
    addShortcut(
        "L", {launched},
        {{addLauncher(ApplicationTrigger{ApplicationEvent::launched, "/apps/Notes"}), true}});
    addShortcut("Q", {quit},
                {{addLauncher(ApplicationTrigger{ApplicationEvent::quit, "/apps/Notes"}), true}});
    makeEngine();

    engine->handleAppLaunched(app("/apps/Notes"));
    // One switch makes two events: Mail became frontmost, then Notes stopped being it. The
    // launchers match on the path; the bundle identifiers serve only the check at the end.
    engine->handleFrontAppChanged(app("/apps/Notes", "com.notes"), app("/apps/Mail", "com.mail"));
    engine->handleAppTerminated(app("/apps/Notes"));
    engine->handleAppTerminated(AppInfo{});  // an application without a path matches nothing
    // All four events were handed over without a turn of the loop between them, so their actions
    // wait in line and must come out in the same order.
    driver.runUntilIdle();

    EXPECT_THAT(ran,
                ElementsAre("notes launched", "mail frontmost", "notes left front", "notes quit"));
    // Notes quitting does not touch the front application, because Mail had already taken its
    // place.
    ASSERT_TRUE(engine->frontApp());
    EXPECT_EQ(engine->frontApp()->bundleIdentifier, "com.mail");
}

TEST_F(OXEngineTest, RecentAppsPutTheNewestFirstOnceAndKeepFifteen) {
    auto config = configuration();
    // The engine's own identifier is configured so that the list can leave it out; a user
    // returning from it wants the application before it.
    config.hostBundleIdentifier = "com.orvex.pro";
    makeEngine(std::move(config));
    // Twenty identifiers go in and the newest fifteen stay: app19 down to app5.
    for (int i = 0; i < 20; ++i) {
        engine->noteRecentApp("app" + std::to_string(i));
    }
    // app18 is already second in the list. It moves to the front instead of being added again, so
    // the length stays fifteen and app5 is not pushed out.
    engine->noteRecentApp("app18");
    // The engine's own application, an empty identifier and a missing one must each leave the list
    // as it is.
    engine->noteRecentApp("com.orvex.pro");
    engine->noteRecentApp("");
    engine->noteRecentApp(std::nullopt);
    driver.runUntilIdle();

    const auto& recent = engine->recentAppBundleIDs();
    ASSERT_EQ(recent.size(), OXEngine::maxRecentApps);
    // After the move the list begins app18, app19, app17: only the moved entry changed its place
    // relative to the others.
    EXPECT_EQ(recent[0], "app18");
    EXPECT_EQ(recent[1], "app19");
    EXPECT_EQ(recent[2], "app17");
    EXPECT_EQ(recent.back(), "app5");
}

TEST_F(OXEngineTest, ContextsFollowTheFrontAppAndRunningApps) {
    const EntityID always = addContext(ContextCondition::always);
    const EntityID mailFront = addContext(ContextCondition::applicationFrontmost, "/apps/Mail");
    // Without a path the condition is about any application at all: this one holds while something
    // is in front, and its counterpart "noneFront" while nothing is.
    const EntityID anyFront = addContext(ContextCondition::applicationFrontmost);
    const EntityID mailNotFront =
        addContext(ContextCondition::applicationNotFrontmost, "/apps/Mail");
    const EntityID noneFront = addContext(ContextCondition::applicationNotFrontmost);
    const EntityID notesRunning = addContext(ContextCondition::applicationRunning, "/apps/Notes");
    const EntityID notesStopped =
        addContext(ContextCondition::applicationNotRunning, "/apps/Notes");
    makeEngine();
    using Set = std::set<EntityID>;
    // Nothing has been in front yet, so both "not frontmost" contexts hold and neither "frontmost"
    // one does; Notes is not running.
    EXPECT_EQ(engine->activeContextIDs(), (Set{always, mailNotFront, noneFront, notesStopped}));

    // Launched without being activated, so only the question of what is running changes. The front
    // application is then given to the engine by hand on the next line.
    desktop->launchApplication({.name = "Notes", .path = "/apps/Notes"}, /*activate=*/false);
    engine->handleFrontAppChanged(std::nullopt, app("/apps/Mail"));
    EXPECT_EQ(engine->activeContextIDs(), (Set{always, mailFront, anyFront, notesRunning}));

    // Mail leaves the front but another application takes over, so "anyFront" stays while
    // "mailFront" and "mailNotFront" change places.
    engine->handleFrontAppChanged(app("/apps/Mail"), app("/apps/Notes"));
    EXPECT_EQ(engine->activeContextIDs(), (Set{always, anyFront, mailNotFront, notesRunning}));
}

// gedit as the desktop reports it: found by its desktop entry, running /usr/bin/gedit, with
// windows of class "gedit", "Gedit".
AppInfo gedit() {
    AppInfo info = app("/usr/share/applications/org.gnome.gedit.desktop", "org.gnome.gedit");
    // The programs and window classes let names such as "/usr/bin/gedit" or "Gedit" match,
    // although the path of this application is its desktop entry.
    info.programs = {"/usr/bin/gedit"};
    info.windowClasses = {"gedit", "Gedit"};
    return info;
}

TEST_F(OXEngineTest, ContextsAndApplicationLaunchersKnowAnApplicationByEveryNameOfIt) {
    // Every row is a name a user may have stored, and whether it means gedit. The xterm rows guard
    // against a comparison so loose that it takes any application.
    const struct {
        const char* name;
        bool named;
    } names[] = {
        {"/usr/bin/gedit", true},
        {"gedit", true},
        {"Gedit", true},
        {"org.gnome.gedit", true},
        {"org.gnome.gedit.desktop", true},
        {"/usr/share/applications/org.gnome.gedit.desktop", true},
        {"/usr/bin/xterm", false},
        {"XTerm", false},
        {"debian-xterm", false},
    };
    std::map<std::string, EntityID> frontContexts;
    std::map<std::string, EntityID> runningContexts;
    for (const auto& each : names) {
        // Each name gets a frontmost context, a running context and a launcher of its own, so the
        // three ways of matching are checked apart from each other.
        frontContexts[each.name] = addContext(ContextCondition::applicationFrontmost, each.name);
        runningContexts[each.name] = addContext(ContextCondition::applicationRunning, each.name);
        addShortcut(each.name, {addAction(each.name)},
                    {{addLauncher(ApplicationTrigger{ApplicationEvent::becameFrontmost, each.name}),
                      true}});
    }
    makeEngine();
    // The simulated desktop knows it as a simulation describes it: by its program.
    desktop->launchApplication({.name = "Text Editor",
                                .bundleIdentifier = "org.gnome.gedit",
                                .path = "/usr/bin/gedit",
                                .windowClasses = {"gedit", "Gedit"}},
                               /*activate=*/false);
    // The front application is given by its desktop entry while the desktop lists it by its
    // program, so the same stored name has to be recognised from two different descriptions.
    engine->handleFrontAppChanged(std::nullopt, gedit());
    driver.runUntilIdle();

    for (const auto& each : names) {
        SCOPED_TRACE(each.name);
        EXPECT_EQ(engine->activeContextIDs().contains(frontContexts[each.name]), each.named);
        EXPECT_EQ(engine->activeContextIDs().contains(runningContexts[each.name]), each.named);
        // The action carries the name as its label. Once and not more: a name that matches in
        // several ways, such as "gedit", still fires its launcher a single time.
        EXPECT_EQ(std::count(ran.begin(), ran.end(), each.name), each.named ? 1 : 0);
    }
}

TEST_F(OXEngineTest, ActiveContextsBuildTheHotkeyPolicy) {
    // The context is written out by hand because it needs a rule. Its id comes from the store's
    // own counter, so it cannot clash with one handed out later.
    store.contexts.push_back(Context{
        .id = store.takeNextID(EntityKind::context),
        .condition = ContextCondition::always,
        .rules = {ContextRule{.kind = ContextRuleKind::hotkeyExclusion, .isEnabled = true}}});
    makeEngine();
    // No driver step is needed: a context that holds from the beginning has its rules in the
    // policy once the engine is up.
    EXPECT_TRUE(engine->hotkeyPolicy().suppressAllHotkeys);
}

TEST_F(OXEngineTest, ContextLaunchersFireOnceWhenAContextBecomesActive) {
    addContext(ContextCondition::applicationFrontmost, "/apps/Mail");
    // The trigger names no context, so it stands for whichever one becomes active.
    addShortcut("C", {addAction("context")}, {{addLauncher(ContextTrigger{}), true}});
    makeEngine();
    EXPECT_THAT(ran, IsEmpty());

    engine->handleFrontAppChanged(std::nullopt, app("/apps/Mail"));
    // Mail stays in front, so the context was active before and after. Only the change from
    // inactive to active fires, hence one run and not two.
    engine->handleFrontAppChanged(app("/apps/Mail"), app("/apps/Mail"));
    driver.runUntilIdle();
    EXPECT_THAT(ran, ElementsAre("context"));
}

TEST_F(OXEngineTest, StartFiresTheAtLoginLaunchersAndSystemEventsFireTheirOwnKind) {
    struct Case {
        std::string label;
        TriggerType trigger;
    };
    // The labels are also the action names. "usb" has no matching event below and must never turn
    // up in the list of what ran.
    const std::vector<Case> cases = {
        {"login", SystemTrigger{SystemEventKind::atLogin}},
        {"sleep", SystemTrigger{SystemEventKind::willSleep}},
        {"wake", SystemTrigger{SystemEventKind::didWake}},
        {"shutdown", SystemTrigger{SystemEventKind::willShutdown}},
        {"online", NetworkTrigger{NetworkEventKind::connected}},
        {"offline", NetworkTrigger{NetworkEventKind::disconnected}},
        {"usb", UsbTrigger{}},
    };
    for (const Case& c : cases) {
        addShortcut(c.label, {addAction(c.label)}, {{addLauncher(c.trigger), true}});
    }
    makeEngine();
    // The login launcher belongs to the start itself, so it has run before any event is handed in,
    // and it must not run again later.
    EXPECT_THAT(ran, ElementsAre("login"));

    // Six events, five new actions: willRestart matches none of these launchers, and in particular
    // does not count as a shutdown.
    for (SystemEvent event :
         {SystemEvent::willRestart, SystemEvent::willSleep, SystemEvent::didWake,
          SystemEvent::willShutdown, SystemEvent::networkGained, SystemEvent::networkLost}) {
        engine->handleSystemEvent(event);
    }
    driver.runUntilIdle();
    EXPECT_THAT(ran, ElementsAre("login", "sleep", "wake", "shutdown", "online", "offline"));
}

// Notes its calls in a vector owned by the case, held by reference, so the vector must live for as
// long as the engine can still call start or stop.
class RecordingSource final : public EngineEventSource {
  public:
    explicit RecordingSource(std::vector<std::string>& calls) : calls_(calls) {}
    void start(OXEngine& engine) override {
        // The text records what the engine said about itself at that moment, so a source started
        // too late would show as "start while running".
        calls_.push_back(engine.isRunning() ? "start while running" : "start");
    }
    void stop() override { calls_.push_back("stop"); }

  private:
    std::vector<std::string>& calls_;
};

TEST_F(OXEngineTest, EventSourcesStartBeforeTheEngineRunsAndStopWithIt) {
    std::vector<std::string> calls;
    // The loop is held so that the source can be added before the queued start takes place.
    makeEngine(std::nullopt, /*runLoop=*/false);
    engine->addEventSource(std::make_shared<RecordingSource>(calls));
    driver.runUntilIdle();
    // The engine already runs, so this must not reach the source: a second "start" would appear
    // between the two expected calls.
    engine->start();
    engine->stop();
    EXPECT_THAT(calls, ElementsAre("start", "stop"));
}

TEST_F(OXEngineTest, ThousandAndOneAppendsLeaveTheNewestFiveHundred) {
    makeEngine();
    std::vector<OXEngine::LogEntry> observed;
    // The observer joins after the start, so it misses "Started" and sees only what is appended
    // from here on.
    const Subscription observing = engine->observeLogEntries(
        [&observed](const OXEngine::LogEntry& entry) { observed.push_back(entry); });
    for (int i = 0; i < 999; ++i) {
        engine->appendLog("S", std::to_string(i), false);
    }
    driver.runUntilIdle();
    // With "Started", the log is full; the next entry is the 1001st.
    EXPECT_EQ(engine->executionLog().size(), 1000u);
    // One entry above a thousand makes the log drop its older part down to five hundred, rather
    // than dropping one entry each time.
    engine->appendLog("S", "last", true);
    driver.runUntilIdle();

    const auto& entries = engine->executionLog().entries();
    ASSERT_EQ(entries.size(), 500u);
    EXPECT_EQ(entries.front().message, "last");
    EXPECT_TRUE(entries.front().isError);
    // The newest 500 are "last" and then 998 down to 500, which is 1 + 499 entries.
    EXPECT_EQ(entries.back().message, "500");
    // The 999 numbered entries and "last". Cutting the log back tells the observer nothing.
    EXPECT_EQ(observed.size(), 1000u);
    EXPECT_EQ(entries.front().date, clock.wallNow());
}

TEST_F(OXEngineTest, TenEditsWithinTheDebounceSaveOnce) {
    makeEngine();
    for (int i = 0; i < 10; ++i) {
        // Each edit restarts the wait. After the loop 30 ms have passed since the tenth edit.
        engine->schedulePersistChanges();
        driver.advance(std::chrono::milliseconds(30));
    }
    // 30 ms plus the debounce less 31 ms is one millisecond short of the full wait, so nothing may
    // be saved yet; the single millisecond further down completes it.
    driver.advance(OXEngine::persistDebounce - std::chrono::milliseconds(31));
    EXPECT_THAT(saved, IsEmpty());
    driver.advance(std::chrono::milliseconds(1));
    EXPECT_EQ(saved.size(), 1u);
    // The time noted is that of the save: the tenth edit itself lies a whole debounce earlier.
    EXPECT_EQ(engine->lastLocalEditTime(), clock.wallNow());
    driver.advance(std::chrono::seconds(5));
    EXPECT_EQ(saved.size(), 1u);
}

TEST_F(OXEngineTest, FailedSaveIsReportedAndSwallowed) {
    std::vector<std::string> systemLines;
    // The sink is shared by the whole process and writes into a local vector, so it has to be
    // taken out again before this case returns.
    SystemLog::setSink([&systemLines](std::string_view line) { systemLines.emplace_back(line); });
    std::vector<std::string> failures;
    makeEngine();
    const Subscription observing = engine->observePersistFailures(
        [&failures](const std::exception& error) { failures.emplace_back(error.what()); });
    // Switched on only now, so that construction and start are not disturbed by a failing save.
    failSaves = true;

    // The same failure takes two ways: save() passes the exception to its caller, while
    // persistChanges() catches it and reports it. One entry in "failures" shows that save() alone
    // does not tell the observers.
    EXPECT_THROW(engine->save(), std::runtime_error);
    engine->persistChanges();
    // Taken out before the checks, so nothing logged from here on reaches the vector.
    SystemLog::setSink({});

    EXPECT_THAT(failures, ElementsAre("disk full"));
    EXPECT_THAT(systemLines,
                Contains(::testing::HasSubstr("[OXEngine] Failed to persist changes: disk full")));
}

TEST_F(OXEngineTest, SharedStoreOperationsReachTheSharedEngineOnly) {
    OXEngine::persistSharedStore();  // no engine: nothing happens
    makeEngine();
    int willChange = 0;
    const Subscription observing = engine->observeWillChange([&willChange] { ++willChange; });
    OXEngine::persistSharedStore();
    OXEngine::noteSharedStoreEdited();
    OXEngine::commitSharedStore();
    // The three calls lead to three saves but only two notices of a change: writing the document
    // does not by itself count as changing it.
    EXPECT_EQ(saved.size(), 3u);
    EXPECT_EQ(willChange, 2);
    // The case gives up its pointer and shared() turns null, so the shared engine is found through
    // that function but not kept alive by it.
    engine.reset();
    EXPECT_EQ(OXEngine::shared(), nullptr);
}

TEST_F(OXEngineTest, ConstructionMovesPlaintextCredentialsIntoTheKeychainAndSaves) {
    // The backend must be in place before construction, which is when credentials are moved, and
    // is taken out right after. The local pointer keeps it alive, so its contents can be counted
    // at the end.
    auto backend = std::make_shared<InMemorySecretBackend>();
    SecretBackend::setShared(backend);
    addAction("ask", std::string(plugin_class::aiAction), Parameters{{"apiKey", "sk-live-123"}});
    addAction("call", std::string(plugin_class::webAPI), Parameters{{"credential", "tok-web-9"}});
    makeEngine();
    SecretBackend::setShared(nullptr);

    ASSERT_EQ(saved.size(), 1u);
    // stringValue gives a pointer that is null when the value is no string, so it is checked
    // before it is followed.
    const std::string* key = saved[0].actions[0].params.at("apiKey").stringValue();
    ASSERT_NE(key, nullptr);
    EXPECT_TRUE(SecretMarker::isMarker(*key));
    const std::string* credential = saved[0].actions[1].params.at("credential").stringValue();
    ASSERT_NE(credential, nullptr);
    EXPECT_TRUE(SecretMarker::isMarker(*credential));
    // The document in memory carries the same markers as the saved one; otherwise the next save
    // would write the plain text back.
    EXPECT_EQ(engine->dataStore(), saved[0]);
    EXPECT_THAT(debugLines(),
                Contains("Migrated action credentials from DataStore.json into the secret store"));
    EXPECT_EQ(backend->contents().size(), 2u);
}

// A stored file that follows the saves, as the real one does, and can be changed "elsewhere".
struct MirroredStorage {
    // What load returns and save replaces. A case assigns to it directly to play the part of
    // another machine.
    std::optional<DataStore> onDisk;
    std::vector<DataStore> conflicts;
    std::vector<DataStore> localCopies;

    // The functions capture this, so the object must stay where it is and outlive the engine's
    // last use of its storage.
    void attach(OXEngineConfiguration& config, const DataStore& initial) {
        onDisk = initial;
        config.storage.load = [this] { return onDisk; };
        config.storage.save = [this](const DataStore& document) { onDisk = document; };
        config.storage.keepLocalCopy = [this](const DataStore& document) {
            localCopies.push_back(document);
        };
        config.storage.keepConflictCopy = [this](const DataStore& document) {
            conflicts.push_back(document);
            // The copy is added before it is counted, so the first one is named
            // "/kept/conflict-1", which the log entry has to repeat.
            return std::filesystem::path("/kept/conflict-" + std::to_string(conflicts.size()));
        };
    }
};

// A fresh engine over `storage`, saved once: the document it starts from.
class OXEngineStorageTest : public OXEngineFixture {
  protected:
    DataStore startOnMirroredStorage(MirroredStorage& storage) {
        // Clears away the engine of an earlier round first, so that a loop can call this once for
        // each row.
        TearDown();
        auto config = configuration();
        storage.attach(config, store);
        makeEngine(std::move(config));
        // Construction may add to the document, such as the main menu, so the file still differs
        // from memory. This save makes them equal and gives later comparisons a common starting
        // point.
        engine->save();
        return engine->dataStore();
    }
};

// The document is taken by value: the caller's base stays as it was, and two versions can grow
// from it independently.
DataStore withShortcut(DataStore document, EntityID id, const std::string& name) {
    document.shortcuts.push_back(Shortcut{.id = id, .name = name});
    return document;
}

// What changed decides, never a clock: the other machine's copy keeps its own (older)
// modification time, and an edit here is only "newer" while it is unsaved.
TEST_F(OXEngineStorageTest, ReloadDecidesByWhatChangedSinceTheLastLoadOrSave) {
    enum class Local { untouched, unsavedEdit };
    enum class Disk { unchanged, changedElsewhere };
    struct Row {
        const char* name;
        Local local;
        Disk disk;
        bool memoryHasRemote;
        bool memoryHasEdit;
        size_t conflicts;
    };
    // The four combinations of an edit here and a change there. Only when both happened is there a
    // conflict, and then memory keeps its own edit.
    const Row rows[] = {
        {"own save coming back", Local::untouched, Disk::unchanged, false, false, 0},
        {"other machine's copy, nothing edited here", Local::untouched, Disk::changedElsewhere,
         true, false, 0},
        {"own unsaved edit, file untouched", Local::unsavedEdit, Disk::unchanged, false, true, 0},
        {"both changed", Local::unsavedEdit, Disk::changedElsewhere, false, true, 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        MirroredStorage storage;
        const DataStore base = startOnMirroredStorage(storage);

        if (row.local == Local::unsavedEdit) {
            // The edit is in memory and its save is scheduled, but the clock stands still, so it
            // is still unsaved when the reload comes.
            engine->setDataStore(withShortcut(base, 50, "Edited here"));
            engine->schedulePersistChanges();
        }
        if (row.disk == Disk::changedElsewhere) {
            // Built from the base and not from the edited document, so neither version contains
            // the other's shortcut.
            storage.onDisk = withShortcut(base, 60, "From elsewhere");
        }
        // Kept from before the reload, because in a conflict the file is overwritten at once and
        // the version from elsewhere would no longer be there to compare.
        const std::optional<DataStore> diskBefore = storage.onDisk;
        engine->reloadFromDisk();
        // Decided and published in the same turn: nothing is left queued for later.
        const auto has = [this](EntityID id) {
            return engine->dataStore().shortcut(id) != nullptr;
        };
        EXPECT_EQ(has(60), row.memoryHasRemote);
        EXPECT_EQ(has(50), row.memoryHasEdit);
        ASSERT_EQ(storage.conflicts.size(), row.conflicts);
        if (row.conflicts > 0) {
            EXPECT_EQ(storage.conflicts[0], *diskBefore);
            // The edit is on disk at once, and the other version is named in the activity log.
            EXPECT_EQ(storage.onDisk, engine->dataStore());
            driver.runUntilIdle();
            EXPECT_THAT(log(), Contains(::testing::HasSubstr("/kept/conflict-1 (error)")));
        }
        // A local copy is kept only when the document in memory gives way to the one from
        // elsewhere, in the second row alone.
        EXPECT_EQ(storage.localCopies.size(), row.memoryHasRemote ? 1u : 0u);

        // Lets a save that is still scheduled happen. In the third row this is what brings the
        // edit to the file; in the others it must not undo what the reload decided.
        driver.advance(OXEngine::persistDebounce);
        EXPECT_EQ(storage.onDisk, engine->dataStore());
    }
}

TEST_F(OXEngineStorageTest, AReloadedDocumentsContextsHoldAtOnceWithTheApplicationInFront) {
    MirroredStorage storage;
    DataStore changed = startOnMirroredStorage(storage);
    engine->handleFrontAppChanged(std::nullopt, gedit());
    // Nothing holds with gedit in front so far, so whatever is active later comes from the
    // reloaded document.
    ASSERT_THAT(engine->activeContextIDs(), IsEmpty());

    // The id is taken from the copy, so the counter that arrives with the reloaded document
    // already accounts for it.
    const EntityID editorInFront = changed.takeNextID(EntityKind::context);
    changed.contexts.push_back(Context{
        .id = editorInFront,
        .condition = ContextCondition::applicationFrontmost,
        .applicationPath = "gedit",
        .rules = {ContextRule{.kind = ContextRuleKind::hotkeyExclusion, .isEnabled = true}}});
    storage.onDisk = changed;
    engine->reloadFromDisk();
    // No further front-application event is given and the loop is not run: the reload itself
    // weighs the new contexts against the application it already knows.
    EXPECT_THAT(engine->activeContextIDs(), ElementsAre(editorInFront));
    EXPECT_TRUE(engine->hotkeyPolicy().suppressAllHotkeys);

    // An edit that takes the context away takes its hold away as well.
    changed.contexts.clear();
    engine->setDataStore(changed);
    EXPECT_THAT(engine->activeContextIDs(), IsEmpty());
    EXPECT_FALSE(engine->hotkeyPolicy().suppressAllHotkeys);
}

// A copy from elsewhere that lands while its change notice is still on the way is not written
// over by a save: with an edit here it is kept aside first, without one it is taken in.
TEST_F(OXEngineStorageTest, SaveNeverWritesOverAVersionItHasNotSeen) {
    for (const bool edited : {true, false}) {
        SCOPED_TRACE(edited ? "edited here" : "nothing edited here");
        MirroredStorage storage;
        const DataStore base = startOnMirroredStorage(storage);
        const DataStore remote = withShortcut(base, 60, "From elsewhere");
        // The file changes but reloadFromDisk is not called: the save has to notice the foreign
        // version by itself.
        storage.onDisk = remote;
        if (edited) {
            // No save is scheduled for this edit. It is recognised by the document differing from
            // the one last saved.
            engine->setDataStore(withShortcut(base, 50, "Edited here"));
        }
        engine->persistChanges();

        if (edited) {
            EXPECT_THAT(storage.conflicts, ElementsAre(remote));
            // The edit reached the file only after the foreign version was put aside; the line
            // above shows that copy complete.
            EXPECT_NE(storage.onDisk->shortcut(50), nullptr);
        } else {
            EXPECT_THAT(storage.conflicts, IsEmpty());
            // Without an edit the save gives way: the file stays as the other machine wrote it,
            // and memory takes over its shortcut.
            EXPECT_EQ(storage.onDisk, remote);
            EXPECT_NE(engine->dataStore().shortcut(60), nullptr);
        }
    }
}

}  // namespace
}  // namespace orvex::engine_test
