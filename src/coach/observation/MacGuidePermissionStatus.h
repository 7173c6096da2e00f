#pragma once

#include <string>
#include <vector>

namespace orvex {

struct Platform;
class UserDefaults;

// What the verbal guide and speech input need, and what the user has switched on: the
// permissions as the desktop reports them and three preferences from the user's defaults. A value;
// the texts built from it tell the user what is missing and what to do next.
struct MacGuidePermissionStatus {
    static constexpr const char* overlayEnabledKey = "oxGuideOverlayEnabled";
    static constexpr const char* speakUnderPointerKey = "oxVerbalGuideSpeakUnderPointer";
    static constexpr const char* explainHotkeyKey = "oxExplainViaOrvexHotkeyEnabled";

    bool accessibilityGranted = false;
    bool microphoneGranted = false;
    bool speechRecognitionGranted = false;
    bool overlayEnabled = false;
    bool speakUnderPointerEnabled = false;
    bool explainHotkeyEnabled = true;

    bool operator==(const MacGuidePermissionStatus&) const = default;

    // The permissions from the platform's services: Accessibility when the accessibility
    // interface is trusted (here: its bus answers), the microphone when there is one to listen
    // with, speech recognition when the recogniser can run; the preferences from its defaults.
    static MacGuidePermissionStatus live(const Platform& platform);
    // The overlay and speak-under-pointer preferences read as off when absent; the explain hotkey
    // reads as on unless a stored Boolean false says otherwise.
    static MacGuidePermissionStatus fromStoredPreferences(const UserDefaults& defaults,
                                                          bool accessibilityGranted,
                                                          bool microphoneGranted,
                                                          bool speechRecognitionGranted);

    bool speechInputReady() const { return microphoneGranted && speechRecognitionGranted; }
    std::vector<std::string> verbalGuideBlockers() const;
    std::vector<std::string> speechInputBlockers() const;
    std::vector<std::string> verbalSetupSteps() const;
    std::vector<std::string> speechInputSetupSteps() const;
    std::string verbalSetupNarration() const;
    std::string speechInputSetupNarration() const;
    std::string verbalDiagnosticsDetail() const;
    std::string speechInputDiagnosticsDetail(bool pttActive, bool voiceWakeOn) const;
};

}  // namespace orvex
