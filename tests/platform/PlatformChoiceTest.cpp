/*
 * Checks which backend a platform name leads to and how its services behave without a display or
 * session bus. The fixture leaves the desktop session before each test connects, so the outcome
 * does not hang on the desktop of whoever runs it. With the automatic choice a missing display
 * still gives a complete linux platform whose desktop services refuse, while asking for linux by
 * name throws. The later tests call those refusing services; alert answers come through the loop,
 * so it must be driven before an answer is read.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <set>

#include "base/LoopDriver.h"
#include "platform/Accessibility.h"
#include "platform/AlertPresenter.h"
#include "platform/InputSynthesizer.h"
#include "platform/KeyboardTap.h"
#include "platform/LogStore.h"
#include "platform/Pasteboard.h"
#include "platform/PlatformChoice.h"
#include "platform/ScreenCapture.h"
#include "platform/ScriptRunner.h"
#include "platform/SecretStore.h"
#include "platform/SpeechRecognizer.h"
#include "platform/SpeechSynthesizer.h"
#include "platform/UserDefaults.h"
#include "platform/WindowServer.h"
#include "platform/Workspace.h"
#include "support/HeadlessEnvironment.h"
#include "support/LogCapture.h"
#include "support/TemporaryHome.h"

namespace orvex {
namespace {

using ::testing::HasSubstr;

// Compared word for word in several tests, so a change of the wording in the platform has to be
// made here too.
constexpr const char* kNoDisplay = "no X display (DISPLAY is not set)";

// A machine without a display or a session bus, as the daemon meets on a server.
class PlatformChoiceTest : public ::testing::Test {
  protected:
    // Has to happen before connect, because the environment decides there whether a desktop can
    // start.
    void SetUp() override { testing::leaveEveryDesktopSession(home.root()); }

    ConnectedPlatform connect(std::string_view name) {
        // The paths point the platform at the temporary home and not at the home of the user
        // running the tests.
        return connectPlatform(name, loop, PlatformSettings{home.paths()});
    }

    testing::TemporaryHome home;
    ManualClock clock;
    RunLoop loop{clock};
    LoopDriver driver{loop, clock};
};

TEST_F(PlatformChoiceTest, NamesChooseTheirBackendAndAHeadlessMachineGetsLinuxWithoutADesktop) {
    EXPECT_EQ(availablePlatformNames(), "auto, linux, fake");

    // Asked for by name, the simulated platform needs no display: it is complete and reports
    // nothing unavailable.
    const ConnectedPlatform fake = connect("fake");
    EXPECT_EQ(fake.platform.name(), "fake");
    EXPECT_TRUE(fake.platform.isComplete());
    EXPECT_TRUE(unavailableServiceLines(fake).empty());
    // The simulated desktop keeps the machine's own clock watch and secrets.
    EXPECT_THAT(platformServicesLine(fake), HasSubstr("clock (timerfd and inotify)"));
    // Compared with the automatic platform and not with a fixed name, since the rule is that both
    // use the same secrets.
    EXPECT_EQ(fake.platform.secretStore->backendName(),
              connect(kAutomaticPlatform).platform.secretStore->backendName());

    const ConnectedPlatform automatic = connect(kAutomaticPlatform);
    EXPECT_EQ(automatic.platform.name(), "linux");
    // Complete although there is no display: a service that cannot run is still present, as one
    // that refuses, so callers need not test for a missing pointer.
    EXPECT_TRUE(automatic.platform.isComplete());
    EXPECT_EQ(automatic.platform.secretStore->backendName(), "file");
    const auto lines = unavailableServiceLines(automatic);
    // Only the start of the line is matched. The keyboard tap comes first, and more services
    // follow after the semicolon.
    EXPECT_THAT(lines, ::testing::Contains(::testing::StartsWith(
                           std::string("Unavailable: keyboard tap (") + kNoDisplay + "; ")));
    for (const ServiceStatus& status : automatic.services) {
        SCOPED_TRACE(status.service);
        // The desktop's services wait for a display; the user's files and the machine's clock
        // need none. The machine's other services (logind, sound, the journal) come up as this
        // machine allows.
        const std::set<std::string> desktop = {"keyboard tap",  "input",          "workspace",
                                               "windows",       "screen capture", "pasteboard",
                                               "accessibility", "alerts",         "panels"};
        const std::set<std::string> alwaysThere = {"secrets", "synced folder", "clock",
                                                   "system log", "preferences"};
        if (desktop.contains(status.service)) {
            EXPECT_EQ(status.unavailableReason, kNoDisplay);
        } else if (alwaysThere.contains(status.service)) {
            EXPECT_FALSE(status.unavailableReason);
        }
    }
}

TEST_F(PlatformChoiceTest, ABackendNamedExplicitlyThatCannotStartOrAnUnknownNameIsAClearError) {
    try {
        // The automatic choice accepts the same machine. A name given explicitly is taken as a
        // demand, so the missing display becomes an error and no fallback is used.
        connect("linux");
        FAIL() << "the linux desktop started without a display";
    } catch (const PlatformUnavailableError& error) {
        EXPECT_EQ(std::string(error.what()),
                  std::string("the linux desktop cannot start: ") + kNoDisplay);
    }
    try {
        // The message repeats the rejected name and lists the valid ones, in the same text that
        // availablePlatformNames gives.
        connect("amiga");
        FAIL() << "an unknown backend was accepted";
    } catch (const std::invalid_argument& error) {
        EXPECT_EQ(std::string(error.what()),
                  "unknown platform \"amiga\" (available: auto, linux, fake)");
    }
}

// The stand-ins behave as a desktop that refuses: queries answer no, actions fail with the
// service's own error carrying the reason, and nothing reports success for work not done.
TEST_F(PlatformChoiceTest, UnavailableServicesRefuseWithTheirOwnErrorsAndTheReason) {
    // Moves the platform out of the temporary result; the services stay usable after the status
    // list that came with them is gone.
    const Platform platform = connect(kAutomaticPlatform).platform;
    // Questions are answered with false or nothing and do not throw, so callers may ask before
    // they act.
    EXPECT_FALSE(platform.keyboardTap->install({}));
    EXPECT_FALSE(platform.keyboardTap->isInputMonitoringPermitted());
    EXPECT_FALSE(platform.accessibility->isTrusted());
    EXPECT_FALSE(platform.screenCapture->isPermitted());
    EXPECT_TRUE(platform.workspace->runningApplications().empty());
    EXPECT_FALSE(platform.pasteboard->readString());

    struct Case {
        const char* name;
        std::function<void()> call;
        // Text the error must contain. Scripts have a reason of their own, the others name the
        // missing display.
        std::string reason;
    };
    // The calls capture platform by reference and run only in the loop below, while it is still
    // alive.
    const Case cases[] = {
        {"type text", [&] { platform.inputSynthesizer->typeText("hi"); }, kNoDisplay},
        {"paste", [&] { platform.pasteboard->writeString("hi"); }, kNoDisplay},
        {"open URL", [&] { platform.workspace->openURL("https://example.com"); }, kNoDisplay},
        {"raise window", [&] { platform.windowServer->raise(1); }, kNoDisplay},
        {"capture", [&] { platform.screenCapture->captureMainScreen(); }, kNoDisplay},
        {"press", [&] { platform.accessibility->performAction(1, "AXPress"); }, kNoDisplay},
        {"script", [&] { platform.scriptRunner->run({}); }, "scripts"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            c.call();
            // Records the failure and goes on, so one service that wrongly succeeds does not hide
            // the cases after it.
            ADD_FAILURE() << "succeeded";
        } catch (const std::exception& error) {
            EXPECT_THAT(error.what(), HasSubstr(c.reason));
        }
    }
    try {
        platform.accessibility->element(1);
    } catch (const AccessibilityError& error) {
        EXPECT_EQ(error.code(), AccessibilityErrorCode::apiDisabled);
    }
    try {
        platform.screenCapture->captureWindow(1);
    } catch (const ScreenCaptureError& error) {
        EXPECT_EQ(error.kind(), ScreenCaptureError::Kind::permissionDenied);
    }
}

TEST_F(PlatformChoiceTest, UnavailableAnswersArriveOnTheMainLoopNeverInsideTheCall) {
    const Platform platform = connect(kAutomaticPlatform).platform;
    std::optional<AlertResponse> answer;
    platform.alertPresenter->present({"Run it?"},
                                     [&](const AlertResponse& response) { answer = response; });
    // Still empty when present has returned: the answer is queued on the loop, so a caller can
    // finish its own work before its callback runs.
    EXPECT_FALSE(answer);
    driver.runUntilIdle();
    // Stops the test here when no answer came, because the next line dereferences it.
    ASSERT_TRUE(answer);
    EXPECT_FALSE(answer->buttonIndex);  // closed without a button: not confirmed
}

TEST_F(PlatformChoiceTest, WithoutADisplayAnAlertIsAnsweredWithItsCancelButtonAndTheLogSaysWhy) {
    const Platform platform = connect(kAutomaticPlatform).platform;
    // Set up before the alert is presented, so that the line written about it is caught.
    testing::LogCapture log;
    std::optional<AlertResponse> answer;
    platform.alertPresenter->present(
        {"Allow external link to control Orvex?", "", {"Allow", "Deny"}},
        [&](const AlertResponse& response) { answer = response; });
    driver.runUntilIdle();
    ASSERT_TRUE(answer);
    // Indexes count from 0, so 1 is "Deny". An alert that nobody saw must never count as consent;
    // the test before this one offers no buttons and therefore gets no index.
    EXPECT_EQ(answer->buttonIndex, 1u);
    EXPECT_THAT(log.lines(), ::testing::Contains(::testing::HasSubstr("answered “Deny” unseen: " +
                                                                      std::string(kNoDisplay))));
}

}  // namespace
}  // namespace orvex
