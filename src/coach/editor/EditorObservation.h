#pragma once

#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "coach/editor/CoachRadarDestination.h"

namespace orvex {

// What the editor window shows: the area, the context selected there and the guided task under
// way, as the editor last reported it.
struct EditorObservation {
    CoachRadarDestination destination = CoachRadarDestination::shortcuts;
    std::optional<std::string> selectedContextName{};
    std::optional<std::string> activeGuideTitle{};

    // One line for the coach's configuration block: "area Shortcuts · context Work · guide".
    std::string description() const;
    // The observation as lines of a card: the current area and, when one is selected, the
    // context.
    std::vector<std::string> lines() const;

    bool operator==(const EditorObservation&) const = default;
};

// Where the editor reports what it shows and the coach reads it. Interface state of the main
// thread; the lock only keeps a stray reader from another thread safe.
class EditorObservationCenter {
  public:
    void update(EditorObservation observation);
    // The editor closed.
    void clear();
    std::optional<EditorObservation> observation() const;

  private:
    mutable std::mutex mutex_;
    std::optional<EditorObservation> observation_;
};

}  // namespace orvex
