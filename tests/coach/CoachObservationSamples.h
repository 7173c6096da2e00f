#pragma once

#include <string>

#include "coach/observation/GlobalUIObservation.h"

namespace orvex::testing {

// The Save button of the "Report" window of Files, under the pointer.
inline GlobalUIObservation saveButtonInFiles() {
    GlobalUIObservation observation;
    observation.pointerLocation = {412.7, 88.2};
    observation.appName = "Files";
    observation.bundleIdentifier = "org.gnome.Nautilus.desktop";
    observation.role = "AXButton";
    observation.title = "Save";
    observation.windowTitle = "Report";
    observation.path = {"Files", "Window Report", "Button Save"};
    return observation;
}

// A text field of Files titled `title`, holding `value` when it is not empty.
inline GlobalUIObservation textFieldInFiles(const std::string& title,
                                            const std::string& value = "") {
    GlobalUIObservation observation;
    observation.appName = "Files";
    observation.bundleIdentifier = "org.gnome.Nautilus.desktop";
    observation.role = "AXTextField";
    observation.title = title;
    if (!value.empty()) {
        observation.value = value;
    }
    observation.help = "Type a name";
    observation.path = {"Files", "Window Home", "Text Field " + title};
    return observation;
}

}  // namespace orvex::testing
