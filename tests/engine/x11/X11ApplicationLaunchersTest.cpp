// Application launchers and contexts on a real X desktop: openbox on a private Xvfb, the test
// window client as the applications, the EWMH workspace as the engine's source of them.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/OXEngineFixture.h"
#include "engine/ProcessMonitorEventSource.h"
#include "platform/linux/x11/X11Workspace.h"
#include "platform/x11/OpenboxDesktop.h"
#include "platform/x11/TestDesktopEntries.h"
#include "support/LoopWait.h"
#include "triggers/ProcessMonitor.h"

namespace orvex::engine_test {
namespace {

using orvex::testing::OpenboxDesktop;
using orvex::testing::TestDesktopEntries;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Each test gets its own desktop, and one workspace serves both the test and the engine. Launchers
// and contexts are added before startEngine(), which builds the engine from configuration().
// Clients are started only after that, so the engine is already listening when they appear.
class X11ApplicationLaunchersTest : public OXEngineFixture {
  protected:
    void SetUp() override {
        // GTEST_SKIP returns from SetUp, but GoogleTest still calls TearDown, which then meets a
        // null workspace; resetting an empty pointer does nothing.
        if (!OpenboxDesktop::isInstalled()) {
            GTEST_SKIP() << orvex::testing::kOpenboxMissing;
        }
        entries = &TestDesktopEntries::instance();
        // The desktop has to exist first, as its display name goes into DISPLAY and into the
        // workspace's connection.
        desktop = std::make_unique<OpenboxDesktop>();
        ::setenv("DISPLAY", desktop->display().c_str(), 1);
        workspace = x11::X11Workspace::connect(desktop->display().c_str(), loop);
        ASSERT_NE(workspace, nullptr);
        platform.workspace = workspace;
    }

    void TearDown() override {
        // The base class tears down while the workspace and its X server still exist.
        OXEngineFixture::TearDown();
        // The workspace goes before its X server does.
        platform.workspace.reset();
        // The platform and this member share ownership, so both references are dropped here. The
        // desktop lives on until the fixture itself is destroyed.
        workspace.reset();
    }

    // Builds a chain of one launcher, one shortcut and one action. The label names both the
    // shortcut and its action, and it is what a test later looks for in `ran`.
    void bind(const std::string& label, ApplicationEvent event, const std::string& path) {
        const EntityID launcher = addLauncher(ApplicationTrigger{event, path});
        addShortcut(label, {addAction(label)}, {LauncherReference{.id = launcher}});
    }
    void startEngine() {
        makeEngine(configuration(), false);
        // The process monitor watches the same workspace the test drives, so a window coming to
        // the front there becomes an engine event.
        engine->addEventSource(std::make_shared<ProcessMonitorEventSource>(
            ProcessMonitor::create(platform.workspace)));
        driver.runUntilIdle();
    }
    // Runs the loop, taking in what the X desktop and the processes report, until `condition`.
    bool until(const std::function<bool()>& condition) {
        // The loop's pending work is drained before each check, so the condition sees the effects
        // of events that have already come in. The result is false if the condition was not met,
        // hence the ASSERT_TRUE around the calls.
        return orvex::testing::runLoopUntil(loop, [&] {
            driver.runUntilIdle();
            return condition();
        });
    }
    // True from the first run on, so it cannot reveal a repeated run; tests compare the whole of
    // `ran` for that.
    bool hasRun(const std::string& label) const {
        return std::find(ran.begin(), ran.end(), label) != ran.end();
    }
    // There may be no front application yet, so that is checked before its path is read.
    bool frontIs(const std::string& path) const {
        return engine->frontApp() && engine->frontApp()->bundleURL == path;
    }

    const TestDesktopEntries* entries = nullptr;
    std::unique_ptr<OpenboxDesktop> desktop;
    std::shared_ptr<x11::X11Workspace> workspace;
};

TEST_F(X11ApplicationLaunchersTest, AnApplicationSwitchFiresItsLaunchersAndFlipsTheContext) {
    const std::string client = entries->file();
    const std::string other = entries->file(TestDesktopEntries::kOtherIdentifier);
    bind("other in front", ApplicationEvent::becameFrontmost, other);
    bind("client left the front", ApplicationEvent::stoppedBeingFrontmost, client);
    const EntityID clientInFront = addContext(ContextCondition::applicationFrontmost, client);
    startEngine();

    auto first = desktop->startClient({"--class", TestDesktopEntries::kWindowClass});
    ASSERT_TRUE(until([&] { return frontIs(client); }));
    EXPECT_THAT(engine->activeContextIDs(), ElementsAre(clientInFront));
    // The client coming forward matches neither launcher: one waits for the other application, one
    // for the client to leave.
    EXPECT_THAT(ran, IsEmpty());

    auto second = desktop->startClient({"--class", TestDesktopEntries::kOtherWindowClass});
    // Waits for the label expected last, so both runs are in `ran` when the order is compared.
    ASSERT_TRUE(until([&] { return hasRun("client left the front"); }));
    EXPECT_THAT(ran, ElementsAre("other in front", "client left the front"));
    EXPECT_TRUE(frontIs(other));
    EXPECT_THAT(engine->activeContextIDs(), IsEmpty());

    ASSERT_TRUE(workspace->activate(first.process->pid()));
    ASSERT_TRUE(until([&] { return frontIs(client); }));
    EXPECT_THAT(engine->activeContextIDs(), ElementsAre(clientInFront));
}

TEST_F(X11ApplicationLaunchersTest, ContextsKnowTheApplicationByItsProgramEntryAndWindowClass) {
    const std::string program = orvex::testing::testWindowClientPath();
    const std::string identifier = TestDesktopEntries::kIdentifier;
    const struct {
        std::string name;
        bool named;
    } names[] = {
        {program, true},
        {std::filesystem::path(program).filename().string(), true},
        {identifier, true},
        {identifier + ".desktop", true},
        {entries->file(), true},
        {TestDesktopEntries::kWindowClass, true},
        {"orvextestclient", true},
        // The other entry runs the same program, but is not the application in front.
        {TestDesktopEntries::kOtherIdentifier, false},
        {TestDesktopEntries::kOtherWindowClass, false},
        {"/usr/bin/xterm", false},
    };
    std::vector<EntityID> contexts;
    // One context is added per row, so contexts[i] belongs to names[i] in the checks below.
    for (const auto& each : names) {
        contexts.push_back(addContext(ContextCondition::applicationFrontmost, each.name));
    }
    startEngine();

    auto client = desktop->startClient({"--class", TestDesktopEntries::kWindowClass});
    ASSERT_TRUE(until([&] { return frontIs(entries->file()); }));
    for (size_t index = 0; index < contexts.size(); ++index) {
        SCOPED_TRACE(names[index].name);
        EXPECT_EQ(engine->activeContextIDs().contains(contexts[index]), names[index].named);
    }
}

TEST_F(X11ApplicationLaunchersTest, LaunchingAndQuittingTheApplicationFireTheirLaunchersOnceEach) {
    const std::string client = entries->file();
    bind("client launched", ApplicationEvent::launched, client);
    bind("client quit", ApplicationEvent::quit, client);
    startEngine();

    const int32_t pid =
        workspace->openApplication({.bundleIdentifier = TestDesktopEntries::kIdentifier}).pid;
    // Quitting only once the client is in front makes sure the engine has seen it running.
    ASSERT_TRUE(until([&] { return frontIs(client); }));
    ASSERT_TRUE(workspace->terminate(pid, false));
    ASSERT_TRUE(until([&] { return hasRun("client quit"); }));
    // hasRun() stops at the first quit; draining the loop again lets a queued duplicate show up in
    // `ran`.
    driver.runUntilIdle();
    EXPECT_THAT(ran, ElementsAre("client launched", "client quit"));
}

}  // namespace
}  // namespace orvex::engine_test
