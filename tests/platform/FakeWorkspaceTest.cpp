/*
 * Drives the simulated desktop's applications and checks what the workspace reports about them.
 * Launches, activations and quits change the state at once, while the notifications about them
 * wait in the run loop, so a test calls runLoop() before it compares the recorded events. Requests
 * made through the workspace can also be checked against the desktop's journal. The fixture
 * subscribes to the application signals before the test body runs, so events holds the history in
 * order unless a test clears it.
 */
#include "FakeDesktopFixture.h"

namespace orvex::fake {
namespace {

using ::testing::ElementsAre;

const FakeApplication kFinder{"Finder", "com.example.finder", "/apps/Finder"};
const FakeApplication kEditor{"Editor", "com.example.editor", "/apps/Editor"};
const FakeApplication kMenuAgent{"Agent", "com.example.agent", "/apps/Agent",
                                 ActivationPolicy::accessory};

// Records workspace notifications as "event name" lines.
class FakeWorkspaceTest : public FakeDesktopFixture {
  protected:
    std::vector<std::string> events;
    // Held as a member so that the subscriptions outlast SetUp() and are still there while the
    // test body runs.
    std::vector<Subscription> subscriptions;

    void SetUp() override {
        // Builds one handler per signal. The inner lambda captures what by value because that
        // parameter is gone once record returns.
        const auto record = [this](const char* what) {
            return [this, what](const RunningApplication& app) {
                events.push_back(std::string(what) + " " + app.name.value_or("?"));
            };
        };
        Workspace& workspace = *platform.workspace;
        subscriptions.push_back(workspace.onApplicationLaunched.subscribe(record("launched")));
        subscriptions.push_back(workspace.onApplicationTerminated.subscribe(record("terminated")));
        subscriptions.push_back(workspace.onApplicationActivated.subscribe(record("activated")));
        subscriptions.push_back(
            workspace.onApplicationDeactivated.subscribe(record("deactivated")));
    }
};

TEST_F(FakeWorkspaceTest, SwitchingFrontApplicationDeactivatesTheOldBeforeActivatingTheNew) {
    const int32_t finder = desktop->launchApplication(kFinder);
    const int32_t editor = desktop->launchApplication(kEditor);
    // Launching brings an application to the front by default, so Editor is in front here and this
    // call swaps the two back.
    desktop->activateApplication(finder);
    desktop->activateApplication(finder);  // already in front: no notification
    EXPECT_TRUE(events.empty());
    runLoop();

    EXPECT_THAT(events, ElementsAre("launched Finder", "activated Finder", "launched Editor",
                                    "deactivated Finder", "activated Editor", "deactivated Editor",
                                    "activated Finder"));
    EXPECT_EQ(platform.workspace->frontmostApplication()->pid, finder);
    EXPECT_FALSE(platform.workspace->runningApplications()[1].isActive);
    EXPECT_NE(editor, finder);
}

TEST_F(FakeWorkspaceTest, QuittingTheFrontApplicationBringsBackThePreviousOne) {
    const int32_t finder = desktop->launchApplication(kFinder);
    // Passing false launches the agent without activating it, so the application in front before
    // Editor is Finder, not the agent.
    desktop->launchApplication(kMenuAgent, false);
    const int32_t editor = desktop->launchApplication(kEditor);
    runLoop();
    events.clear();

    EXPECT_TRUE(platform.workspace->terminate(editor, false));
    runLoop();

    // The front place is handed over first and the termination is told last.
    EXPECT_THAT(events, ElementsAre("deactivated Editor", "activated Finder", "terminated Editor"));
    EXPECT_EQ(platform.workspace->frontmostApplication()->pid, finder);
    // Finder and the agent remain. A second terminate() for the same pid finds nothing to end and
    // returns false.
    EXPECT_EQ(platform.workspace->runningApplications().size(), 2u);
    EXPECT_FALSE(platform.workspace->terminate(editor, false));
}

TEST_F(FakeWorkspaceTest, OpeningApplicationsLaunchesInstalledOnesAndActivatesRunningOnes) {
    desktop->installApplication(kEditor);
    const int32_t finder = desktop->launchApplication(kFinder);

    const RunningApplication editor =
        platform.workspace->openApplication({std::nullopt, "com.example.editor", {"--new"}, true});
    // Finder already runs from this path, so it is brought to the front under its old pid instead
    // of being started twice.
    const RunningApplication again = platform.workspace->openApplication({"/apps/Finder"});
    EXPECT_THROW(platform.workspace->openApplication({"/apps/Missing"}), WorkspaceError);
    runLoop();

    EXPECT_EQ(editor.name, "Editor");
    EXPECT_EQ(again.pid, finder);
    EXPECT_TRUE(again.isActive);
    EXPECT_EQ(platform.workspace->applicationPath("com.example.editor"), "/apps/Editor");
    // Finder was launched first and has pid 1001, Editor follows with 1002. Neither the launch
    // made directly on the desktop nor the failed request leaves a line.
    EXPECT_THAT(desktop->journalLines(),
                ElementsAre("open-app com.example.editor \"--new\" pid=1002",
                            "open-app /apps/Finder pid=1001 already-running"));
    EXPECT_THAT(events, ElementsAre("launched Finder", "activated Finder", "launched Editor",
                                    "deactivated Finder", "activated Editor", "deactivated Editor",
                                    "activated Finder"));
}

TEST_F(FakeWorkspaceTest, HidingTheFrontApplicationTakesItsWindowsOffScreen) {
    desktop->launchApplication(kFinder);
    const int32_t editor = desktop->launchApplication(kEditor);
    desktop->addWindow({editor, "Untitled", makeRect(0, 0, 100, 100)});

    EXPECT_TRUE(platform.workspace->hide(editor));

    EXPECT_EQ(platform.workspace->frontmostApplication()->name, "Finder");
    // Passing true asks for windows on screen only; the hidden application's window still exists
    // and is listed with false.
    EXPECT_TRUE(platform.windowServer->windows(true).empty());
    EXPECT_EQ(platform.windowServer->windows(false).size(), 1u);
}

TEST_F(FakeWorkspaceTest, OpenURLRecordsTheAddressAndRefusesOneWithoutScheme) {
    platform.workspace->openURL("https://example.org/a");
    EXPECT_THROW(platform.workspace->openURL("example.org"), WorkspaceError);
    // The refused address is recorded too, hence two entries for one success.
    EXPECT_EQ(desktop->journal().of<journal::URLOpened>().size(), 2u);
}

}  // namespace
}  // namespace orvex::fake
