/*
 * Checks how permission and preference flags become the texts that tell a user what still blocks
 * the verbal guide and speech input. Two tests build the status from stored preferences and from a
 * simulated desktop, and two others start from a default status and switch flags on one after
 * another, so their assertions depend on the order of the lines above them. The last test covers
 * the agent switch, which is kept in the same user defaults.
 */
#include <gtest/gtest.h>

#include "coach/agent/CoachAgentSettings.h"
#include "coach/observation/MacGuidePermissionStatus.h"
#include "platform/fake/FakeDesktop.h"

namespace orvex {
namespace {

using nlohmann::json;

// Members are built in the order they are declared: the loop needs the clock, the desktop needs
// the loop, and the platform is taken from the desktop. Reordering them would use a member before
// it exists.
class MacGuidePermissionStatusTest : public ::testing::Test {
  protected:
    ManualClock clock;
    RunLoop loop{clock};
    std::shared_ptr<fake::FakeDesktop> desktop = fake::FakeDesktop::create(loop);
    Platform platform = desktop->platform();
};

TEST_F(MacGuidePermissionStatusTest, ExplainHotkeyIsOnUnlessStoredFalse) {
    // An empty optional stands for a key that was never stored, which must differ from a stored
    // false.
    struct Case {
        std::optional<json> stored;
        bool expected;
    };
    // Only a JSON false turns the hotkey off. The number 0 and the text "no" are not booleans, so
    // they count as on, just like a missing key.
    for (const Case& c : {Case{std::nullopt, true}, Case{json(true), true}, Case{json("no"), true},
                          Case{json(0), true}, Case{json(false), false}}) {
        if (c.stored) {
            platform.userDefaults->setValue(MacGuidePermissionStatus::explainHotkeyKey, *c.stored);
        } else {
            // The cases share one store, so the key is removed explicitly and this case does not
            // depend on its place in the table.
            platform.userDefaults->removeValue(MacGuidePermissionStatus::explainHotkeyKey);
        }
        const auto status = MacGuidePermissionStatus::fromStoredPreferences(*platform.userDefaults,
                                                                            true, false, false);
        EXPECT_EQ(status.explainHotkeyEnabled, c.expected) << (c.stored ? c.stored->dump() : "-");
        EXPECT_FALSE(status.overlayEnabled);
        EXPECT_FALSE(status.speakUnderPointerEnabled);
    }
}

TEST_F(MacGuidePermissionStatusTest, LiveStatusReadsTheDesktop) {
    platform.userDefaults->setValue(MacGuidePermissionStatus::overlayEnabledKey, true);
    desktop->setPermission(fake::Permission::accessibility, false);
    desktop->setPermission(fake::Permission::microphone, true);
    desktop->setRecognitionAvailability(RecognitionAvailability::available);
    auto status = MacGuidePermissionStatus::live(platform);
    EXPECT_FALSE(status.accessibilityGranted);
    EXPECT_TRUE(status.overlayEnabled);
    // Nothing was stored for this key, so the live status must apply the same default of on as the
    // stored-preferences path.
    EXPECT_TRUE(status.explainHotkeyEnabled);
    EXPECT_TRUE(status.microphoneGranted);
    EXPECT_TRUE(status.speechRecognitionGranted);
    desktop->setPermission(fake::Permission::microphone, false);
    desktop->setRecognitionAvailability(RecognitionAvailability::unavailable);
    // A status is a snapshot: changes on the desktop show only after live() is called again.
    status = MacGuidePermissionStatus::live(platform);
    EXPECT_FALSE(status.microphoneGranted);
    EXPECT_FALSE(status.speechRecognitionGranted);

    desktop->setPermission(fake::Permission::accessibility, true);
    EXPECT_TRUE(MacGuidePermissionStatus::live(platform).accessibilityGranted);
}

TEST_F(MacGuidePermissionStatusTest, VerbalStepsAndDiagnostics) {
    MacGuidePermissionStatus status;
    // The overlay is off here too, yet only Accessibility counts as a blocker; the overlay appears
    // among the setup steps instead.
    EXPECT_EQ(status.verbalGuideBlockers(),
              std::vector<std::string>{"Accessibility permission for Orvex Pro"});
    EXPECT_EQ(status.verbalSetupSteps().size(), 3u);
    EXPECT_EQ(status.verbalDiagnosticsDetail(),
              "Needs Accessibility. Verbal guide does not require Microphone or Speech "
              "Recognition.");

    status.accessibilityGranted = true;
    status.explainHotkeyEnabled = false;
    EXPECT_TRUE(status.verbalGuideBlockers().empty());
    // Both ways of triggering an explanation are off, but the steps ask for the overlay first and
    // do not mention the triggers yet.
    EXPECT_EQ(status.verbalSetupSteps(),
              (std::vector<std::string>{
                  "Open the Orvex menu and turn on Show Live Guide Overlay.",
                  "Point at a control in another app, pause for one second, or press ⌃⌥E."}));
    status.overlayEnabled = true;
    // With the overlay on, the missing trigger becomes the first step.
    EXPECT_EQ(status.verbalSetupSteps().front(),
              "Turn on Speak Under Pointer or keep Explain via Orvex Hotkey enabled with ⌃⌥E.");
    // Triggers that are off are left out of the detail instead of being listed as off; the check
    // below shows both named once they are on.
    EXPECT_EQ(status.verbalDiagnosticsDetail(),
              "Accessibility granted. Overlay on. TTS output needs no extra permission.");
    status.speakUnderPointerEnabled = true;
    status.explainHotkeyEnabled = true;
    // Even with everything on, one step is left, so a caller must not take an empty list as the
    // sign of being ready.
    EXPECT_EQ(status.verbalSetupSteps().size(), 1u);
    EXPECT_EQ(status.verbalDiagnosticsDetail(),
              "Accessibility granted. Overlay on. Speak under pointer on. Explain hotkey ⌃⌥E on. "
              "TTS output needs no extra permission.");
}

TEST_F(MacGuidePermissionStatusTest, SpeechInputTexts) {
    MacGuidePermissionStatus status;
    EXPECT_FALSE(status.speechInputReady());
    EXPECT_EQ(status.speechInputSetupSteps().size(), 2u);
    EXPECT_EQ(status.speechInputSetupNarration(),
              "Speech input still needs Microphone permission and Speech Recognition permission. "
              "Open Orvex Preferences, go to Permissions, and choose Request Permissions. "
              "Microphone and Speech Recognition are only required if you want to talk to Orvex, "
              "not for hover-and-hear explanations.");
    // While permissions are missing, the two arguments leave no trace in the text; they show only
    // in the ready text further down.
    EXPECT_EQ(status.speechInputDiagnosticsDetail(true, true),
              "Optional for verbal guide. Missing: Microphone permission, Speech Recognition "
              "permission. Use Preferences → Permissions → Request Permissions.");
    status.microphoneGranted = true;
    EXPECT_EQ(status.speechInputBlockers(),
              std::vector<std::string>{"Speech Recognition permission"});
    status.speechRecognitionGranted = true;
    EXPECT_EQ(status.speechInputSetupSteps().size(), 1u);
    // The first argument is push-to-talk and the second Voice Wake: false and true give "off" and
    // "on" in that order.
    EXPECT_EQ(status.speechInputDiagnosticsDetail(false, true),
              "Ready for talking to Orvex. Push-to-talk off. Voice Wake on.");
    EXPECT_EQ(status.speechInputSetupNarration(),
              "Speech input is ready. You can talk to the coach with push-to-talk or Voice Wake "
              "in Orvex Speech settings.");
}

TEST_F(MacGuidePermissionStatusTest, AgentIsOffUntilSwitchedOn) {
    // With no stored value the agent is off, the reverse of the explain hotkey, which is on by
    // default.
    EXPECT_FALSE(CoachAgentSettings::isEnabled(*platform.userDefaults));
    CoachAgentSettings::setEnabled(*platform.userDefaults, true);
    EXPECT_TRUE(CoachAgentSettings::isEnabled(*platform.userDefaults));
    // The key is spelled out here so that renaming it, which would lose a stored choice, fails the
    // test.
    EXPECT_EQ(desktop->preference("orvex.macGuideAgent.enabled"), json(true));
}

}  // namespace
}  // namespace orvex
