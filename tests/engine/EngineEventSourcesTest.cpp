#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unicode/timezone.h>

#include <algorithm>
#include <future>

#include "OXEngineFixture.h"
#include "base/DateFormats.h"
#include "base/ThreadQueue.h"
#include "engine/DateSchedulerEventSource.h"
#include "engine/ProcessMonitorEventSource.h"
#include "engine/SystemEventMonitorEventSource.h"
#include "triggers/DateScheduler.h"
#include "triggers/DateTriggerCalendar.h"
#include "triggers/LoopbackHttpServer.h"
#include "triggers/PaletteManager.h"
#include "triggers/ProcessMonitor.h"
#include "triggers/SystemEventMonitor.h"

namespace orvex::engine_test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using namespace std::chrono_literals;

const fake::FakeApplication kEditor{
    .name = "Editor", .bundleIdentifier = "org.example.editor", .path = "/apps/Editor"};
const fake::FakeApplication kBrowser{
    .name = "Browser", .bundleIdentifier = "org.example.browser", .path = "/apps/Browser"};
const fake::FakeApplication kPlayer{
    .name = "Player", .bundleIdentifier = "org.example.player", .path = "/apps/Player"};

// An engine with the process monitor, the system event monitor and the date scheduler attached
// as the daemon attaches them. The probe asks a loopback server on its own queue, and the
// calendar is UTC, starting on 2026-04-10 at 08:00.
class EngineEventSourcesTest : public OXEngineFixture {
  protected:
    testing::LoopbackHttpServer server;
    SerialQueue probeQueue{"test.reachability"};

    void SetUp() override { clock.setWallTime(parseISO8601("2026-04-10T08:00:00Z").value()); }

    // A shortcut recording `label` whenever the launcher fires.
    void bind(const std::string& label, TriggerType trigger) {
        const EntityID launcher = addLauncher(std::move(trigger));
        addShortcut(label, {addAction(label)}, {LauncherReference{.id = launcher}});
    }

    void makeWiredEngine(CalendarSettings calendar = {"en_US", "UTC"}) {
        makeEngine(configuration(), false);
        engine->addEventSource(std::make_shared<ProcessMonitorEventSource>(
            ProcessMonitor::create(platform.workspace)));
        auto system = SystemEventMonitor::create(loop, platform.powerEvents, platform.networkEvents,
                                                 probeQueue);
        system->setProbeURL(server.url());
        engine->addEventSource(std::make_shared<SystemEventMonitorEventSource>(system));
        engine->addEventSource(std::make_shared<DateSchedulerEventSource>(
            DateScheduler::create(loop, platform.alertPresenter, std::move(calendar))));
        driver.runUntilIdle();
    }

    // Lets the probes answer and the loop run what they and the launchers queued.
    void settle() {
        driver.runUntilIdle();
        probeQueue.sync([] {});
        driver.runUntilIdle();
    }
};

TEST_F(EngineEventSourcesTest, AppSwitchFiresApplicationLaunchersAndUpdatesFrontApp) {
    bind("browser launched", ApplicationTrigger{ApplicationEvent::launched, "/apps/Browser"});
    bind("browser in front",
         ApplicationTrigger{ApplicationEvent::becameFrontmost, "/apps/Browser"});
    bind("editor left front",
         ApplicationTrigger{ApplicationEvent::stoppedBeingFrontmost, "/apps/Editor"});
    bind("player quit", ApplicationTrigger{ApplicationEvent::quit, "/apps/Player"});
    desktop->launchApplication(kEditor);
    const int32_t player = desktop->launchApplication(kPlayer, false);
    bind("editor in front", ApplicationTrigger{ApplicationEvent::becameFrontmost, "/apps/Editor"});
    const EntityID editorInFront =
        addContext(ContextCondition::applicationFrontmost, "/apps/Editor");
    makeWiredEngine();

    // The application already in front counts for the contexts, but fires nothing.
    ASSERT_TRUE(engine->frontApp());
    EXPECT_EQ(engine->frontApp()->bundleIdentifier, "org.example.editor");
    EXPECT_THAT(engine->activeContextIDs(), ElementsAre(editorInFront));
    EXPECT_THAT(ran, IsEmpty());

    desktop->launchApplication(kBrowser);
    desktop->quitApplication(player);
    settle();

    // The new front application's launchers fire before the old one's.
    EXPECT_THAT(ran, ElementsAre("browser launched", "browser in front", "editor left front",
                                 "player quit"));
    ASSERT_TRUE(engine->frontApp());
    EXPECT_EQ(engine->frontApp()->bundleIdentifier, "org.example.browser");
    EXPECT_THAT(engine->recentAppBundleIDs(), ElementsAre("org.example.browser"));
}

TEST_F(EngineEventSourcesTest, PowerAndNetworkEventsFireSystemAndNetworkLaunchers) {
    bind("sleep", SystemTrigger{SystemEventKind::willSleep});
    bind("wake", SystemTrigger{SystemEventKind::didWake});
    bind("shut down", SystemTrigger{SystemEventKind::willShutdown});
    bind("online", NetworkTrigger{NetworkEventKind::connected});
    makeWiredEngine();

    desktop->sleep();
    desktop->wake();
    settle();
    desktop->changeNetworkConfiguration();
    settle();

    EXPECT_THAT(ran, ElementsAre("sleep", "wake", "online"));
}

TEST_F(EngineEventSourcesTest, DailyDateLauncherFiresAtItsTime) {
    DateTrigger nineOClock;
    nineOClock.time = "9:00";
    bind("daily", nineOClock);
    makeWiredEngine();

    driver.advance(1h - 1s);
    EXPECT_THAT(ran, IsEmpty());
    driver.advance(1s);
    EXPECT_THAT(ran, ElementsAre("daily"));
    driver.advance(24h);
    EXPECT_THAT(ran, ElementsAre("daily", "daily"));
}

TEST_F(EngineEventSourcesTest, DateLaunchersChangedInANewDocumentArePlannedAgain) {
    DateTrigger nineOClock;
    nineOClock.time = "9:00";
    bind("daily", nineOClock);
    makeWiredEngine();

    DataStore edited = engine->dataStore();
    std::get<DateTrigger>(edited.launchers.front().trigger).time = "8:30";
    engine->setDataStore(edited);
    driver.advance(30min);
    EXPECT_THAT(ran, ElementsAre("daily"));
    // The old plan is gone; a document with the same date launchers keeps the new one.
    engine->setDataStore(engine->dataStore());
    driver.advance(24h - 1s);
    EXPECT_THAT(ran, ElementsAre("daily"));
    driver.advance(1s);
    EXPECT_THAT(ran, ElementsAre("daily", "daily"));
}

// Edits re-plan only the launchers whose trigger changed: the repetitions of the others go on.
TEST_F(EngineEventSourcesTest, AnEditLeavesTheRepetitionsOfUntouchedLaunchersRunning) {
    DateTrigger continuous;
    continuous.time = "9:00";
    continuous.repeatMode = DateRepeatMode::continuous;
    continuous.repeatInterval = "10";
    bind("continuous", continuous);
    DateTrigger counted = continuous;
    counted.repeatMode = DateRepeatMode::count;
    counted.repeatCount = 5;
    bind("counted", counted);
    DateTrigger edited;
    edited.time = "12:00";
    bind("edited", edited);
    bind("deleted", edited);
    makeWiredEngine();

    driver.advance(1h + 15s);
    ASSERT_EQ(std::count(ran.begin(), ran.end(), "counted"), 2);
    DataStore document = engine->dataStore();
    document.launchers[0].name = "Renamed";
    std::get<DateTrigger>(document.launchers[2].trigger).time = "9:01";
    document.launchers.pop_back();
    engine->setDataStore(document);
    driver.advance(1min);

    EXPECT_EQ(std::count(ran.begin(), ran.end(), "continuous"), 8);
    EXPECT_EQ(std::count(ran.begin(), ran.end(), "counted"), 5);
    EXPECT_EQ(std::count(ran.begin(), ran.end(), "edited"), 1);
    driver.advance(4h);
    EXPECT_EQ(std::count(ran.begin(), ran.end(), "deleted"), 0);
}

// A 9:00 launcher on a machine asleep from 20:00 to 08:00 fires at 9:00, not twelve hours late;
// one whose time passed during the sleep follows its overdue policy on waking.
TEST_F(EngineEventSourcesTest, DateLaunchersKeepTheWallClockAcrossASleep) {
    DateTrigger nine;
    nine.time = "9:00";
    bind("nine", nine);
    DateTrigger three;
    three.time = "3:00";
    three.overduePolicy = DateOverduePolicy::runNow;
    bind("three", three);
    clock.setWallTime(parseISO8601("2026-04-09T20:00:00Z").value());
    makeWiredEngine();

    desktop->sleep();
    settle();
    clock.setWallTime(clock.wallNow() + 12h);
    desktop->wake();
    settle();
    EXPECT_THAT(ran, ElementsAre("three"));
    driver.advance(1h);
    EXPECT_THAT(ran, ElementsAre("three", "nine"));
    driver.advance(18h);
    EXPECT_THAT(ran, ElementsAre("three", "nine", "three"));
}

// The question about a time slept through goes away when the launcher is edited meanwhile.
TEST_F(EngineEventSourcesTest, AnEditTakesBackTheOverdueQuestionOfItsLauncher) {
    DateTrigger three;
    three.time = "3:00";
    three.overduePolicy = DateOverduePolicy::ask;
    bind("three", three);
    clock.setWallTime(parseISO8601("2026-04-09T20:00:00Z").value());
    makeWiredEngine();
    desktop->sleep();
    settle();
    clock.setWallTime(clock.wallNow() + 12h);
    desktop->wake();
    settle();
    ASSERT_EQ(desktop->pendingAlerts().size(), 1u);

    DataStore edited = engine->dataStore();
    std::get<DateTrigger>(edited.launchers.front().trigger).time = "9:00";
    engine->setDataStore(edited);
    settle();
    EXPECT_THAT(desktop->pendingAlerts(), IsEmpty());
    driver.advance(1h);
    EXPECT_THAT(ran, ElementsAre("three"));
}

// After travel or a change of the clock, a 9:00 launcher fires at 9:00 where the machine is now.
TEST_F(EngineEventSourcesTest, DateLaunchersFollowTheMachinesZoneAndClock) {
    // The calendar follows the process's zone, as in the daemon; the test puts the old one back.
    struct DefaultZone {
        std::unique_ptr<icu::TimeZone> before{icu::TimeZone::createDefault()};
        ~DefaultZone() { icu::TimeZone::adoptDefault(before.release()); }
    } restore;
    ASSERT_TRUE(DateTriggerCalendar::useDefaultTimeZone("Europe/Berlin"));
    DateTrigger nine;
    nine.time = "9:00";
    bind("nine", nine);
    clock.setWallTime(parseISO8601("2026-04-10T06:00:00Z").value());  // 08:00 in Berlin
    makeWiredEngine({"en_US", std::nullopt});

    desktop->changeTimeZone("America/New_York");  // 02:00 there
    settle();
    driver.advance(1h);
    EXPECT_THAT(ran, IsEmpty()) << "09:00 in Berlin is no longer the time";
    driver.advance(6h - 1s);
    EXPECT_THAT(ran, IsEmpty());
    driver.advance(1s);
    EXPECT_THAT(ran, ElementsAre("nine"));

    // Set back an hour, to 08:00 New York time: nine o'clock comes again, on the clock.
    clock.setWallTime(clock.wallNow() - 1h);
    desktop->clockWasSet();
    settle();
    driver.advance(1h);
    EXPECT_THAT(ran, ElementsAre("nine", "nine"));
}

TEST_F(EngineEventSourcesTest, PaletteFollowsItsContextItsLauncherAndTheEngine) {
    const EntityID shortcut = addShortcut("from palette", {addAction("from palette")});
    const EntityID browserInFront =
        addContext(ContextCondition::applicationFrontmost, "/apps/Browser");
    const EntityID sleep = addLauncher(SystemTrigger{SystemEventKind::willSleep});
    store.palettes.push_back(
        Palette{.id = store.takeNextID(EntityKind::palette),
                .name = "P",
                .showOnActivate = true,
                .items = {PaletteItem{.kind = PaletteItemKind::shortcut, .targetID = shortcut}},
                .contexts = {ContextReference{.id = browserInFront}},
                .launchers = {LauncherReference{.id = sleep}}});
    desktop->launchApplication(kEditor);
    makeWiredEngine();
    EXPECT_THAT(desktop->visiblePanels(), IsEmpty());

    desktop->launchApplication(kBrowser);
    settle();
    ASSERT_EQ(desktop->visiblePanels().size(), 1u);
    const PanelId panel = desktop->visiblePanels().front().id;
    ASSERT_TRUE(desktop->clickPanelButton(panel, "s-" + std::to_string(shortcut)));
    driver.advance(OXEngine::runRequestDelay);
    EXPECT_THAT(ran, ElementsAre("from palette"));

    // The palette's launcher hides it while its context is active, and shows it again.
    desktop->sleep();
    settle();
    EXPECT_THAT(desktop->visiblePanels(), IsEmpty());
    desktop->sleep();
    settle();
    EXPECT_EQ(desktop->visiblePanels().size(), 1u);

    engine->stop();
    settle();
    EXPECT_THAT(desktop->panels(), IsEmpty());
    EXPECT_EQ(engine->paletteManager(), nullptr);
}

TEST_F(EngineEventSourcesTest, NothingFiresAfterStopEvenAProbeUnderWay) {
    DateTrigger nineOClock;
    nineOClock.time = "9:00";
    bind("daily", nineOClock);
    bind("online", NetworkTrigger{NetworkEventKind::connected});
    bind("sleep", SystemTrigger{SystemEventKind::willSleep});
    bind("browser in front",
         ApplicationTrigger{ApplicationEvent::becameFrontmost, "/apps/Browser"});
    makeWiredEngine();

    // The probe of this change is under way when the engine stops: it waits behind a task that
    // is let go only after the stop.
    std::promise<void> release;
    probeQueue.post([waiting = release.get_future().share()] { waiting.wait(); });
    desktop->changeNetworkConfiguration();
    driver.runUntilIdle();
    engine->stop();
    release.set_value();
    settle();
    desktop->sleep();
    desktop->launchApplication(kBrowser);
    driver.advance(25h);
    settle();

    EXPECT_THAT(ran, IsEmpty());
    EXPECT_THAT(server.requestLines(), ElementsAre("HEAD / HTTP/1.1"));
}

}  // namespace
}  // namespace orvex::engine_test
