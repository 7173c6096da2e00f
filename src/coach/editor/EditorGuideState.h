#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "model/EntityID.h"

namespace orvex {

// The control of the editor that the current step of a guide points at.
enum class EditorGuideTarget {
    launcherAddButton,
    hotkeyRecorder,
    hotkeyAddButton,
    saveAndActivateButton
};

std::string_view rawValue(EditorGuideTarget target);

// The step of the guided task the editor should show now.
struct EditorGuideProgress {
    int currentStep = 1;
    int totalSteps = 3;
    EditorGuideTarget target = EditorGuideTarget::launcherAddButton;
    std::string title;
    std::string detail;

    bool operator==(const EditorGuideProgress&) const = default;
};

// A guide under way: giving the draft shortcut that launches `appName` a hotkey and making it
// live.
struct EditorGuideState {
    EntityID shortcutID = 0;
    std::string appName;
    std::optional<std::string> recommendedHotkey{};

    // The step for what the editor shows of the draft now.
    EditorGuideProgress progress(bool hasLauncher, bool isConfiguringHotkey,
                                 bool hotkeyRecorded) const;

    bool operator==(const EditorGuideState&) const = default;
};

}  // namespace orvex
