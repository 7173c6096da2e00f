/*
 * Plays scripts of JSON events, one event per line, against a simulated machine and checks the
 * report lines, error messages and saved documents that result. The fixture hands each simulation
 * a callback that appends to `output`, and the tests then read keys such as "type", "time" and
 * "written" back from those lines. A script goes through SimulationScript::parse and then play,
 * which throws SimulationStepError at the first step it cannot carry out. Further tests send a
 * document through SimulationDocument and back, and format UTC instants in several time zones.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "base/AtomicFile.h"
#include "base/DateFormats.h"
#include "engine/OXEngine.h"
#include "model/DocumentCodec.h"
#include "simulate/SimulatedCalendar.h"
#include "simulate/Simulation.h"
#include "simulate/SimulationDocument.h"
#include "support/TemporaryHome.h"

namespace orvex::simulate {
namespace {

using orvex::testing::TemporaryHome;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

DataStore documentWithOneShortcut() {
    DataStore store;
    const EntityID id = store.takeNextID(EntityKind::shortcut);
    store.shortcuts.push_back(Shortcut{.id = id, .name = "Notes"});
    return store;
}

// The report callback captures this fixture, so `output` has to outlive the simulations. It does,
// because they are locals of the test bodies and are destroyed before the fixture.
class SimulationTest : public ::testing::Test {
  protected:
    TemporaryHome home;
    std::vector<SimulationReport::Line> output;

    // Lines are appended and not cleared here, so a test that makes a second simulation finds the
    // first one's lines still in `output`.
    std::unique_ptr<Simulation> makeSimulation(SimulationSettings settings = {}) {
        return std::make_unique<Simulation>(
            documentWithOneShortcut(), home.root(), std::move(settings),
            [this](const SimulationReport::Line& line) { output.push_back(line); });
    }

    std::vector<std::string> types() const {
        std::vector<std::string> found;
        for (const auto& line : output) {
            // at() throws when a line has no "type", so an untyped report line fails the test
            // instead of being passed over.
            found.push_back(line.at("type"));
        }
        return found;
    }
};

TEST_F(SimulationTest, StepsThatCannotBeCarriedOutNameTheirLineAndWhy) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {R"({"event":"keyUp","keyCode":4})", "line 1: key 4 is not down"},
        {R"({"event":"keyRepeat","keyCode":4})",
         "line 1: key 4 is not down; a key repeats only "
         "while it is held"},
        {"{\"event\":\"launch\",\"app\":\"Mail\"}\n{\"event\":\"launch\",\"app\":\"Mail\"}",
         "line 2: an application named \"Mail\" is already running"},
        {R"({"event":"activate","app":"Mail"})",
         "line 1: no running application is named \"Mail\""},
        {R"({"event":"clickPalette","button":"s-1"})",
         "line 1: no button \"s-1\" on a visible palette"},
        {R"({"event":"clickPalette","button":"s-1","palette":"Tools"})",
         "line 1: no button \"s-1\" on a palette titled \"Tools\""},
        {"{\"event\":\"openURL\",\"url\":\"orvex://run?id=1\"}\n"
         "{\"event\":\"answerAlert\",\"button\":2}",
         "line 2: the alert \"Allow external link to control Orvex?\" has 2 buttons; there is no "
         "button 2"},
        // An answer given before its alert is checked when the alert comes, and one that no
        // alert takes is not silently dropped.
        {"{\"event\":\"answerAlert\",\"button\":3}\n"
         "{\"event\":\"openURL\",\"url\":\"orvex://run?id=1\"}",
         "line 1: the alert \"Allow external link to control Orvex?\" has 2 buttons; there is no "
         "button 3"},
        {R"({"event":"answerAlert","button":0})", "line 1: no alert appeared for this answer"},
        {"{\"event\":\"setClock\",\"date\":\"2199-12-31T00:00:00Z\"}\n"
         "{\"event\":\"advance\",\"days\":2}",
         "line 2: the simulated clock cannot pass 2200-01-01T00:00:00Z"},
        {"{\"event\":\"powerOff\"}\n{\"event\":\"wake\"}",
         "line 2: the machine was shut down on line 1"},
        {R"({"event":"wake"})", "line 1: the machine is not asleep"},
        {"{\"event\":\"sleep\"}\n{\"event\":\"sleep\"}", "line 2: the machine is asleep already"},
    };
    for (const auto& [script, message] : cases) {
        // A new simulation for each case keeps a running application or a sleeping machine from
        // leaking into the next script.
        auto simulation = makeSimulation();
        try {
            simulation->play(SimulationScript::parse(script));
            // Reached when play returns without throwing. ADD_FAILURE records this and lets the
            // remaining cases run.
            ADD_FAILURE() << "no error for " << script;
        } catch (const SimulationStepError& error) {
            EXPECT_EQ(std::string(error.what()), message);
        }
        simulation.reset();
    }
}

// The first half gives no save callback and expects saves reported with "written" false. The
// second half gives one and expects the store to reach it once, with "written" true.
TEST_F(SimulationTest, SavesGoToTheHostOnlyWhenItTakesThem) {
    std::vector<DataStore> written;
    {
        // Noting an edit names no simulation, so this block ends the first simulation before the
        // second is made. The edit must be noted after the simulation exists and before play,
        // which then reports the save.
        auto simulation = makeSimulation();
        OXEngine::noteSharedStoreEdited();
        // The script has no steps at all, so the save comes from the noted edit and not from an
        // event.
        simulation->play(SimulationScript::parse(""));
    }
    // Without this check the loop below would also pass when no "saved" line had been reported.
    EXPECT_THAT(types(), Contains("saved"));
    for (const auto& line : output) {
        if (line.at("type") == "saved") {
            EXPECT_EQ(line.at("written"), false);
        }
    }

    // The exact list expected further down would otherwise begin with the first simulation's
    // lines.
    output.clear();
    SimulationSettings settings;
    // `written` is captured by reference and declared before the simulation, so it is still alive
    // for a save made as late as the simulation's destruction.
    settings.save = [&written](const DataStore& store) { written.push_back(store); };
    auto simulation = makeSimulation(std::move(settings));
    OXEngine::noteSharedStoreEdited();
    simulation->play(SimulationScript::parse(""));
    // This has to be an ASSERT, because front() on an empty vector is undefined.
    ASSERT_EQ(written.size(), 1u);
    EXPECT_EQ(written.front().shortcuts.front().name, "Notes");
    EXPECT_THAT(types(), ElementsAre("saved", "log", "end"));
    EXPECT_EQ(output.at(0).at("written"), true);
}

// Slow starts at 00:00:00 and pauses for 90 seconds, so it is due to finish at 00:01:30. The
// launcher fires at 00:01:00, in the middle of that pause, and Scheduled must start and finish
// then instead of queuing behind Slow. Advancing two minutes covers both moments.
TEST_F(SimulationTest, APausingRunWaitsWhileTheRestOfTheMachineGoesOn) {
    DataStore store;
    const EntityID action = store.takeNextID(EntityKind::action);
    store.actions.push_back(Action{.id = action,
                                   .name = "Wait",
                                   .pluginClass = "PauseShortcut",
                                   .params = {{"actionType", 0}, {"seconds", 90.0}}});
    // Identifiers are counted separately for each kind, so this shortcut gets 1 although an action
    // has already taken 1. The URL in the script relies on that, and so this shortcut must be
    // added before the scheduled one.
    const EntityID slow = store.takeNextID(EntityKind::shortcut);
    store.shortcuts.push_back(
        Shortcut{.id = slow, .name = "Slow", .actions = {ActionReference{.id = action}}});
    DateTrigger oneMinutePast;
    // The simulated clock starts at 2026-01-01T00:00:00Z, so this time of day comes one minute
    // into the script.
    oneMinutePast.time = "0:01";
    const EntityID launcher = store.takeNextID(EntityKind::launcher);
    store.launchers.push_back(Launcher{.id = launcher, .name = "0:01", .trigger = oneMinutePast});
    const EntityID scheduled = store.takeNextID(EntityKind::shortcut);
    // It has no actions, which is why its start and finish carry the same time.
    store.shortcuts.push_back(Shortcut{
        .id = scheduled, .name = "Scheduled", .launchers = {LauncherReference{.id = launcher}}});
    Simulation simulation(std::move(store), home.root(), {},
                          [this](const SimulationReport::Line& line) { output.push_back(line); });

    // The answer stands before the URL that raises the alert and is held until the alert comes.
    // Button 0 lets the run begin, and since no time passes in between, Slow starts at exactly
    // 00:00:00.000.
    simulation.play(SimulationScript::parse(R"({"event":"answerAlert","button":0})"
                                            "\n"
                                            R"({"event":"openURL","url":"orvex://run?id=1"})"
                                            "\n"
                                            R"({"event":"advance","minutes":2})"));

    std::vector<std::string> runs;
    for (const auto& line : output) {
        // Other kinds of line are dropped, but the order of those kept is the order of reporting,
        // so the comparison below checks how the two runs interleave.
        if (line.at("type") == "runStarted" || line.at("type") == "runFinished") {
            runs.push_back(line.at("type").get<std::string>() + " " +
                           line.at("shortcut").get<std::string>() + " " +
                           line.at("time").get<std::string>());
        }
    }
    EXPECT_THAT(runs, ElementsAre("runStarted Slow 2026-01-01T00:00:00.000Z",
                                  "runStarted Scheduled 2026-01-01T00:01:00.000Z",
                                  "runFinished Scheduled 2026-01-01T00:01:00.000Z",
                                  "runFinished Slow 2026-01-01T00:01:30.000Z"));
}

// The pause takes no time and the shortcut repeats without end, so the simulation has work at the
// same instant for ever. Counting tasks is what ends it, since the simulated clock never gets to
// move on.
TEST_F(SimulationTest, AShortcutThatNeverWaitsIsReportedInsteadOfHangingTheSimulation) {
    DataStore store;
    const EntityID action = store.takeNextID(EntityKind::action);
    store.actions.push_back(Action{.id = action,
                                   .name = "Nothing",
                                   .pluginClass = "PauseShortcut",
                                   .params = {{"actionType", 0}, {"seconds", 0.0}}});
    const EntityID shortcut = store.takeNextID(EntityKind::shortcut);
    // A repeatCount of 0 means no last repetition here; with a finite count the run would end and
    // no error would come.
    store.shortcuts.push_back(Shortcut{.id = shortcut,
                                       .name = "Forever",
                                       .actions = {ActionReference{.id = action}},
                                       .repeatCount = 0});
    SimulationSettings settings;
    // The same number comes back in the message, which shows that the limit came from these
    // settings.
    settings.busyLimit = 5000;
    Simulation simulation(std::move(store), home.root(), std::move(settings),
                          [this](const SimulationReport::Line& line) { output.push_back(line); });

    try {
        simulation.play(SimulationScript::parse(R"({"event":"answerAlert","button":0})"
                                                "\n"
                                                R"({"event":"openURL","url":"orvex://run?id=1"})"));
        ADD_FAILURE() << "the runaway was not reported";
    } catch (const SimulationStepError& error) {
        EXPECT_EQ(error.line(), 2u);
        EXPECT_THAT(error.what(), HasSubstr("still busy after 5000 tasks"));
    }
}

// Replacing a file atomically usually means renaming a new file over its path. Done on the link's
// own path, that would turn link.json into a regular file and leave real.json with its old
// content, so the link must be resolved before writing.
TEST(SimulationDocumentTest, ADocumentReachedThroughALinkIsWrittenToItsFile) {
    TemporaryHome home;
    writeFileAtomically(home / "real.json", encodeJsonText(DataStore{}));
    std::filesystem::create_symlink(home / "real.json", home / "link.json");

    SimulationDocument::read(home / "link.json").write(documentWithOneShortcut());

    // is_symlink looks at the link itself and does not follow it, so it would be false if the
    // write had replaced the link.
    EXPECT_TRUE(std::filesystem::is_symlink(home / "link.json"));
    EXPECT_EQ(SimulationDocument::read(home / "real.json").store.shortcuts.size(), 1u);
}

// An atomic write creates a new file, whose mode would follow the process's defaults unless the
// old one is carried over. The document starts out readable and writable by its owner alone and
// must still be so after the write.
TEST(SimulationDocumentTest, WritingKeepsTheFilesPermissionsAndReadsBack) {
    TemporaryHome home;
    const auto file = home / "DataStore.json";
    writeFileAtomically(file, encodeJsonText(DataStore{}), kOwnerReadWrite);
    SimulationDocument document = SimulationDocument::read(file);

    document.write(documentWithOneShortcut());

    struct stat status {};
    // If stat failed, `status` would stay zeroed and the mode check would report a misleading
    // difference, so the test stops here.
    ASSERT_EQ(::stat(file.c_str(), &status), 0);
    // st_mode also holds the file type; the mask leaves the nine permission bits.
    EXPECT_EQ(status.st_mode & 0777, 0600u);
    EXPECT_EQ(SimulationDocument::read(file).store.shortcuts.front().name, "Notes");
}

}  // namespace
}  // namespace orvex::simulate

namespace orvex::simulate {
namespace {

TEST(LocalTimeFormatTest, ShowsTheZonesWallClockWithItsOffsetAtThatInstant) {
    struct Case {
        const char* zone;
        const char* utc;
        const char* local;
    };
    // Berlin changes to summer time at 01:00 UTC on this date. Half a second earlier it is
    // 01:59:59.5 at +01:00, and at the change the wall clock reads 03:00 at +02:00, so the offset
    // must be looked up for each instant. St. John's checks a negative half-hour offset that also
    // crosses into the previous year: 02:00 less 3:30 is 22:30 the day before. Kathmandu checks a
    // quarter-hour offset.
    const Case cases[] = {
        {"Europe/Berlin", "2026-03-29T00:59:59.500Z", "2026-03-29T01:59:59.500+01:00"},
        {"Europe/Berlin", "2026-03-29T01:00:00.000Z", "2026-03-29T03:00:00.000+02:00"},
        {"America/St_Johns", "2026-01-01T02:00:00.000Z", "2025-12-31T22:30:00.000-03:30"},
        {"Asia/Kathmandu", "2026-01-01T00:00:00.000Z", "2026-01-01T05:45:00.000+05:45"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(LocalTimeFormat(c.zone).format(*parseISO8601(c.utc)), c.local) << c.zone;
    }
    // An unknown zone is refused when the format is made, not quietly replaced by another zone at
    // the first use.
    EXPECT_THROW(LocalTimeFormat("Mars/Olympus"), std::invalid_argument);
}

}  // namespace
}  // namespace orvex::simulate
