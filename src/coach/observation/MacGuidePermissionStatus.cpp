#include "coach/observation/MacGuidePermissionStatus.h"

#include "coach/CoachText.h"
#include "platform/Accessibility.h"
#include "platform/Platform.h"
#include "platform/SpeechRecognizer.h"
#include "platform/UserDefaults.h"

namespace orvex {

using CoachText::joined;

MacGuidePermissionStatus MacGuidePermissionStatus::live(const Platform& platform) {
    const bool accessibility = platform.accessibility && platform.accessibility->isTrusted();
    const bool microphone =
        platform.speechRecognizer && platform.speechRecognizer->isMicrophonePermitted();
    const bool recognition =
        platform.speechRecognizer &&
        platform.speechRecognizer->availability("en-US") == RecognitionAvailability::available;
    if (!platform.userDefaults) {
        MacGuidePermissionStatus status;
        status.accessibilityGranted = accessibility;
        status.microphoneGranted = microphone;
        status.speechRecognitionGranted = recognition;
        return status;
    }
    return fromStoredPreferences(*platform.userDefaults, accessibility, microphone, recognition);
}

MacGuidePermissionStatus MacGuidePermissionStatus::fromStoredPreferences(
    const UserDefaults& defaults, bool accessibilityGranted, bool microphoneGranted,
    bool speechRecognitionGranted) {
    MacGuidePermissionStatus status;
    status.accessibilityGranted = accessibilityGranted;
    status.microphoneGranted = microphoneGranted;
    status.speechRecognitionGranted = speechRecognitionGranted;
    status.overlayEnabled = defaults.boolValue(overlayEnabledKey).value_or(false);
    status.speakUnderPointerEnabled = defaults.boolValue(speakUnderPointerKey).value_or(false);
    status.explainHotkeyEnabled = defaults.boolValue(explainHotkeyKey).value_or(true);
    return status;
}

std::vector<std::string> MacGuidePermissionStatus::verbalGuideBlockers() const {
    if (accessibilityGranted) {
        return {};
    }
    return {"Accessibility permission for Orvex Pro"};
}

std::vector<std::string> MacGuidePermissionStatus::speechInputBlockers() const {
    std::vector<std::string> blockers;
    if (!microphoneGranted) {
        blockers.emplace_back("Microphone permission");
    }
    if (!speechRecognitionGranted) {
        blockers.emplace_back("Speech Recognition permission");
    }
    return blockers;
}

std::vector<std::string> MacGuidePermissionStatus::verbalSetupSteps() const {
    if (!accessibilityGranted) {
        return {"Open the Orvex menu and choose Grant Accessibility.",
                "In System Settings, turn on Orvex Pro in the Accessibility list.",
                "Use Reveal This Orvex Pro Build if you are not sure which app to enable."};
    }
    std::vector<std::string> steps;
    if (!overlayEnabled) {
        steps.emplace_back("Open the Orvex menu and turn on Show Live Guide Overlay.");
    } else if (!speakUnderPointerEnabled && !explainHotkeyEnabled) {
        steps.emplace_back(
            "Turn on Speak Under Pointer or keep Explain via Orvex Hotkey enabled with ⌃⌥E.");
    }
    steps.emplace_back("Point at a control in another app, pause for one second, or press ⌃⌥E.");
    return steps;
}

std::vector<std::string> MacGuidePermissionStatus::speechInputSetupSteps() const {
    if (speechInputReady()) {
        return {
            "Open Speech in Orvex and enable push-to-talk or Voice Wake if you want to talk "
            "back to the coach."};
    }
    std::vector<std::string> steps;
    if (!microphoneGranted) {
        steps.emplace_back(
            "Open Orvex Preferences → Permissions and choose Request Permissions for Microphone.");
    }
    if (!speechRecognitionGranted) {
        steps.emplace_back(
            "Approve Speech Recognition when macOS asks, or enable Orvex Pro in Privacy → Speech "
            "Recognition.");
    }
    return steps;
}

std::string MacGuidePermissionStatus::verbalSetupNarration() const {
    if (!accessibilityGranted) {
        return "Verbal Dor Arida still needs Accessibility. Open the Orvex menu, choose Grant "
               "Accessibility, then turn on Orvex Pro in System Settings.";
    }
    if (overlayEnabled && (speakUnderPointerEnabled || explainHotkeyEnabled)) {
        return "Verbal Dor Arida is ready. Hover over a control and pause, or press Control "
               "Option E to explain it.";
    }
    return "Accessibility is on. Next, open the Orvex menu and turn on Show Live Guide Overlay, "
           "then Speak Under Pointer or use Control Option E.";
}

std::string MacGuidePermissionStatus::speechInputSetupNarration() const {
    if (!speechInputReady()) {
        return "Speech input still needs " + joined(speechInputBlockers(), " and ") +
               ". Open Orvex Preferences, go to Permissions, and choose Request Permissions. "
               "Microphone and Speech Recognition are only required if you want to talk to "
               "Orvex, not for hover-and-hear explanations.";
    }
    return "Speech input is ready. You can talk to the coach with push-to-talk or Voice Wake in "
           "Orvex Speech settings.";
}

std::string MacGuidePermissionStatus::verbalDiagnosticsDetail() const {
    if (!accessibilityGranted) {
        return "Needs Accessibility. Verbal guide does not require Microphone or Speech "
               "Recognition.";
    }
    std::vector<std::string> parts{"Accessibility granted.",
                                   overlayEnabled ? "Overlay on." : "Overlay off."};
    if (speakUnderPointerEnabled) {
        parts.emplace_back("Speak under pointer on.");
    }
    if (explainHotkeyEnabled) {
        parts.emplace_back("Explain hotkey ⌃⌥E on.");
    }
    parts.emplace_back("TTS output needs no extra permission.");
    return joined(parts, " ");
}

std::string MacGuidePermissionStatus::speechInputDiagnosticsDetail(bool pttActive,
                                                                   bool voiceWakeOn) const {
    if (!speechInputReady()) {
        return "Optional for verbal guide. Missing: " + joined(speechInputBlockers(), ", ") +
               ". Use Preferences → Permissions → Request Permissions.";
    }
    return std::string("Ready for talking to Orvex. ") +
           (pttActive ? "Push-to-talk active" : "Push-to-talk off") + ". " +
           (voiceWakeOn ? "Voice Wake on" : "Voice Wake off") + ".";
}

}  // namespace orvex
