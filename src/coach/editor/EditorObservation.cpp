/*
 * Turns the editor's last report into text for the coach and guards the stored report with a
 * mutex.
 */
#include "coach/editor/EditorObservation.h"

#include <utility>

namespace orvex {

std::string EditorObservation::description() const {
    std::string text = "area " + std::string(displayName(destination));
    // An empty name counts as none, which avoids a label with nothing behind it.
    if (selectedContextName && !selectedContextName->empty()) {
        text += " · context " + *selectedContextName;
    }
    if (activeGuideTitle && !activeGuideTitle->empty()) {
        text += " · " + *activeGuideTitle;
    }
    return text;
}

std::vector<std::string> EditorObservation::lines() const {
    std::vector<std::string> result{"Current area: " + std::string(displayName(destination))};
    // The guide title appears in description() but is left out here.
    if (selectedContextName && !selectedContextName->empty()) {
        result.push_back("Selected context: " + *selectedContextName);
    }
    return result;
}

void EditorObservationCenter::update(EditorObservation observation) {
    std::lock_guard lock(mutex_);
    observation_ = std::move(observation);
}

void EditorObservationCenter::clear() {
    std::lock_guard lock(mutex_);
    observation_.reset();
}

std::optional<EditorObservation> EditorObservationCenter::observation() const {
    std::lock_guard lock(mutex_);
    // The copy is made while the lock is held, so a later update cannot change what the caller
    // got.
    return observation_;
}

}  // namespace orvex
