#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "base/LoopDriver.h"
#include "platform/Workspace.h"
#include "platform/fake/FakeDesktop.h"
#include "triggers/ProcessMonitor.h"

namespace orvex {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

const fake::FakeApplication editor{"Editor", "org.example.editor", "/usr/bin/editor"};
const fake::FakeApplication browser{"Browser", "org.example.browser",
                                    "/usr/share/applications/browser.desktop"};

class ProcessMonitorTest : public ::testing::Test {
  protected:
    ManualClock clock;
    RunLoop loop{clock};
    LoopDriver driver{loop, clock};
    std::shared_ptr<fake::FakeDesktop> desktop;
    Platform platform = fake::makeFakePlatform(loop, &desktop);
    std::shared_ptr<ProcessMonitor> monitor = ProcessMonitor::create(platform.workspace);
    // Every callback as one line, so that tests check the order across callbacks.
    std::vector<std::string> calls;

    void SetUp() override {
        monitor->onFrontAppChanged = [this](const std::optional<AppInfo>& previous,
                                            const AppInfo& current) {
            calls.push_back("front " + nameOf(previous) + " -> " + nameOf(current));
        };
        monitor->onAppLaunched = [this](const AppInfo& app) {
            calls.push_back("launched " + nameOf(app));
        };
        monitor->onAppTerminated = [this](const AppInfo& app) {
            calls.push_back("terminated " + nameOf(app));
        };
    }

    static std::string nameOf(const std::optional<AppInfo>& app) {
        return app ? app->localizedName.value_or("?") + "#" + std::to_string(app->processIdentifier)
                   : "none";
    }
    AppInfo infoOf(int32_t pid) const {
        for (const RunningApplication& app : desktop->runningApplications()) {
            if (app.pid == pid) {
                return AppInfo::from(app);
            }
        }
        ADD_FAILURE() << "no application " << pid;
        return {};
    }
    void runLoop() { driver.runUntilIdle(); }
};

TEST_F(ProcessMonitorTest, StartTakesTheFrontApplicationWithoutCallingAnyCallback) {
    const int32_t editorPid = desktop->launchApplication(editor);
    runLoop();
    monitor->start();
    runLoop();

    ASSERT_TRUE(monitor->frontApp.has_value());
    EXPECT_EQ(*monitor->frontApp, infoOf(editorPid));
    EXPECT_EQ(monitor->frontApp->bundleURL, std::filesystem::path("/usr/bin/editor"));
    EXPECT_EQ(monitor->frontApp->bundleIdentifier, "org.example.editor");
    EXPECT_THAT(calls, IsEmpty());
}

TEST_F(ProcessMonitorTest, ReportsLaunchActivationAndTerminationInTheDesktopsOrder) {
    const int32_t editorPid = desktop->launchApplication(editor);
    runLoop();
    monitor->start();

    const int32_t browserPid = desktop->launchApplication(browser);
    runLoop();
    EXPECT_EQ(monitor->frontApp, infoOf(browserPid));
    desktop->activateApplication(editorPid);
    runLoop();
    // The editor quits from the front, the browser comes forward, then the quit is announced.
    desktop->quitApplication(editorPid);
    runLoop();

    EXPECT_THAT(calls, ElementsAre("launched Browser#1002", "front Editor#1001 -> Browser#1002",
                                   "front Browser#1002 -> Editor#1001",
                                   "front Editor#1001 -> Browser#1002", "terminated Editor#1001"));
    EXPECT_EQ(monitor->frontApp, infoOf(browserPid));
}

TEST_F(ProcessMonitorTest, FirstActivationHasNoPreviousApplication) {
    monitor->start();
    desktop->launchApplication(editor);
    runLoop();
    EXPECT_THAT(calls, ElementsAre("launched Editor#1001", "front none -> Editor#1001"));
}

TEST_F(ProcessMonitorTest, ActivationOfTheFrontApplicationIsStillReported) {
    const int32_t editorPid = desktop->launchApplication(editor);
    runLoop();
    monitor->start();
    std::optional<AppInfo> previous;
    AppInfo current;
    monitor->onFrontAppChanged = [&](const std::optional<AppInfo>& before, const AppInfo& now) {
        previous = before;
        current = now;
    };

    // The desktop announces the front application's activation once more.
    platform.workspace->onApplicationActivated.emit(*desktop->frontmostApplication());

    EXPECT_EQ(previous, infoOf(editorPid));
    EXPECT_EQ(current, infoOf(editorPid));
}

TEST_F(ProcessMonitorTest, StopSilencesEveryObserverAndKeepsTheFrontApplication) {
    const int32_t editorPid = desktop->launchApplication(editor);
    runLoop();
    monitor->start();
    monitor->stop();
    EXPECT_FALSE(monitor->isStarted());

    const int32_t browserPid = desktop->launchApplication(browser);
    desktop->quitApplication(browserPid);
    runLoop();

    EXPECT_THAT(calls, IsEmpty());
    EXPECT_EQ(monitor->frontApp, infoOf(editorPid));
}

TEST_F(ProcessMonitorTest, StartingTwiceReportsTwiceUntilOneStopRemovesBoth) {
    monitor->start();
    monitor->start();
    desktop->launchApplication(editor, false);
    runLoop();
    EXPECT_THAT(calls, ElementsAre("launched Editor#1001", "launched Editor#1001"));

    monitor->stop();
    desktop->launchApplication(browser, false);
    runLoop();
    EXPECT_EQ(calls.size(), 2u);
}

TEST_F(ProcessMonitorTest, RunningAppsListsRegularApplicationsWhileIsAppRunningFindsAnyKind) {
    EXPECT_THAT(monitor->runningApps(), IsEmpty());
    EXPECT_FALSE(monitor->isAppRunning("/usr/bin/editor")) << "nothing runs";

    const int32_t editorPid = desktop->launchApplication(editor, false);
    desktop->launchApplication(
        {"Agent", "org.example.agent", "/usr/lib/agent", ActivationPolicy::accessory}, false);
    desktop->launchApplication(
        {"Daemon", std::nullopt, "/usr/libexec/daemon", ActivationPolicy::prohibited}, false);
    const int32_t browserPid = desktop->launchApplication(browser, false);
    desktop->launchApplication({"Unplaced", std::nullopt, std::nullopt}, false);

    const std::vector<AppInfo> apps = monitor->runningApps();
    ASSERT_EQ(apps.size(), 3u);
    EXPECT_EQ(apps[0], infoOf(editorPid));
    EXPECT_EQ(apps[1], infoOf(browserPid));
    EXPECT_EQ(apps[2].localizedName, "Unplaced");
    EXPECT_EQ(apps[2].bundleURL, std::nullopt);

    const struct {
        std::string path;
        bool running;
    } cases[] = {
        {"/usr/bin/editor", true},     {"/usr/lib/agent", true},
        {"/usr/libexec/daemon", true}, {"/usr/share/applications/browser.desktop", true},
        {"/usr/bin/editor/", false},   {"/usr/bin/Editor", false},
        {"/usr/bin", false},           {"", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(monitor->isAppRunning(c.path), c.running) << c.path;
    }
}

}  // namespace
}  // namespace orvex
