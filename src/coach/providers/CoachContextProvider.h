#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "coach/CoachCard.h"

namespace orvex {

// What the coach's conversation learns about the live system: the reference text its model
// answers from, a summary of the user's configuration, one shortcut's details and recent
// activity. Calls come from the thread that owns the engine.
class CoachContextProvider {
  public:
    virtual ~CoachContextProvider() = default;

    virtual std::string manualText() = 0;
    virtual std::string configurationSummary() = 0;
    // Nothing when no shortcut has that name.
    virtual std::optional<std::string> shortcutInfo(const std::string& name) = 0;
    virtual std::string recentActivity(std::size_t limit) = 0;
};

// Answers some questions without the model; nothing leaves the question to the model.
class CoachLocalActionHandler {
  public:
    virtual ~CoachLocalActionHandler() = default;

    virtual std::optional<CoachLocalActionResult> handleLocalActionRequest(
        const std::string& question) = 0;
};

// Both roles in one object, as the conversation is handed them.
class CoachProvider : public CoachContextProvider, public CoachLocalActionHandler {};

}  // namespace orvex
