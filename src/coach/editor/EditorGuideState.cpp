/*
 * Works out the current guide step purely from three facts about the draft, storing no position,
 * so the guide also moves back when the user undoes something.
 */
#include "coach/editor/EditorGuideState.h"

namespace orvex {

std::string_view rawValue(EditorGuideTarget target) {
    switch (target) {
        case EditorGuideTarget::launcherAddButton:
            return "launcherAddButton";
        case EditorGuideTarget::hotkeyRecorder:
            return "hotkeyRecorder";
        case EditorGuideTarget::hotkeyAddButton:
            return "hotkeyAddButton";
        case EditorGuideTarget::saveAndActivateButton:
            return "saveAndActivateButton";
    }
    return "launcherAddButton";
}

EditorGuideProgress EditorGuideState::progress(bool hasLauncher, bool isConfiguringHotkey,
                                               bool hotkeyRecorded) const {
    // Tested first because an attached launcher settles the matter: the other two flags are then
    // ignored.
    if (hasLauncher) {
        return {3, 3, EditorGuideTarget::saveAndActivateButton, "Save And Activate",
                "Use Save & Activate to make the new shortcut live."};
    }
    // A recorded hotkey does not count while the hotkey is not being configured.
    if (!isConfiguringHotkey) {
        return {1, 3, EditorGuideTarget::launcherAddButton, "Add A Keyboard Trigger",
                "Use the highlighted + in Launchers to add the hotkey trigger."};
    }
    if (!hotkeyRecorded) {
        return {2, 3, EditorGuideTarget::hotkeyRecorder, "Record The Hotkey",
                "Record the recommended hotkey or choose your own mnemonic combination."};
    }
    // Recording and adding are both step 2, so four targets share three steps.
    return {2, 3, EditorGuideTarget::hotkeyAddButton, "Add The Hotkey Trigger",
            "Use Add to attach the recorded hotkey to this shortcut."};
}

}  // namespace orvex
