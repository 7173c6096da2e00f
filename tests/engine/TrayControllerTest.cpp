// The tray's commands that reach past the engine (the log, the editor, notifications), on a
// status icon that only records what it is shown.
#include <nlohmann/json.hpp>

#include "OXEngineFixture.h"
#include "engine/TrayController.h"
#include "platform/UserDefaults.h"

namespace orvex::engine_test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Each show() replaces the content before it, so a test sees the tray only as it was last drawn.
class RecordingStatusIcon final : public StatusIcon {
  public:
    void show(StatusIconContent content) override { shown = std::move(content); }

    // Chooses the entry with this label, as a click in the menu does.
    void choose(const std::string& label) const {
        // Only the top level is searched, and the first entry with the label wins. An entry inside
        // a submenu ends in the failure below.
        for (const StatusMenuEntry& entry : shown.menu) {
            if (entry.label == label) {
                // Returns straight after the callback: a choice may lead to a new show(), which
                // would replace the list this loop is walking.
                onEntryChosen(entry.id);
                return;
            }
        }
        // FAIL() ends only this method, not the test that called it.
        FAIL() << "no entry " << label;
    }

    StatusIconContent shown;
};

class TrayControllerTest : public OXEngineFixture {
  protected:
    // Each callback appends to a list of the fixture, so the order of requests can be checked. The
    // shortcut made here has one action, which fails with a known message.
    void makeTray() {
        failing = addShortcut("Bye", {addFailingAction("broken", "the app is gone")});
        makeEngine();
        tray = TrayController::create(
            engine, icon, platform.userDefaults,
            {.openLog = [this] { asked.push_back("log"); },
             .editShortcuts = [this] { asked.push_back("edit"); },
             .notify =
                 [this](const NotificationRequest& request) {
                     notifications.push_back(request.title + " / " + request.body);
                 }});
    }

    void runFailing() {
        engine->runShortcut(failing);
        // The clock is simulated: without this step the requested run would not have had its time
        // when the test looks at the results.
        driver.advance(std::chrono::seconds(1));
    }

    EntityID failing = 0;
    std::shared_ptr<RecordingStatusIcon> icon = std::make_shared<RecordingStatusIcon>();
    std::shared_ptr<TrayController> tray;
    std::vector<std::string> asked;
    std::vector<std::string> notifications;
};

TEST_F(TrayControllerTest, OpenLogAndEditShortcutsAskTheHost) {
    makeTray();
    icon->choose("Open log");
    icon->choose("Edit shortcuts");
    EXPECT_THAT(asked, ElementsAre("log", "edit"));
}

TEST_F(TrayControllerTest, StopAndStartFromTheTrayAndTheMenuSaysWhich) {
    makeTray();
    icon->choose("Stop engine");
    // The engine's state and the tool tip are read only after the queued work has run.
    driver.runUntilIdle();
    EXPECT_FALSE(engine->isRunning());
    EXPECT_EQ(icon->shown.toolTip, "Engine stopped");
    icon->choose("Start engine");
    driver.runUntilIdle();
    EXPECT_TRUE(engine->isRunning());
    EXPECT_EQ(icon->shown.toolTip, "Engine running");
}

TEST_F(TrayControllerTest, FailedRunsAreNotifiedOnlyWhenThePreferenceIsOn) {
    makeTray();
    runFailing();
    EXPECT_THAT(notifications, IsEmpty());

    // The tray already exists here, so the changed preference has to take effect without making it
    // anew.
    platform.userDefaults->setValue(TrayController::kNotifyFailuresKey, true);
    runFailing();
    // The title names the shortcut and the body gives the failing action with its message; " / "
    // is only the joint made in makeTray().
    EXPECT_THAT(notifications, ElementsAre("Shortcut failed: Bye / broken: the app is gone"));

    platform.userDefaults->setValue(TrayController::kNotifyFailuresKey, false);
    runFailing();
    // The list is not cleared between runs, so a size of 1 means the third run added nothing.
    EXPECT_EQ(notifications.size(), 1u);
}

}  // namespace
}  // namespace orvex::engine_test
