#pragma once

#include <cstddef>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "base/Clock.h"

namespace orvex {

// One look or action of the coach's guided agent, kept so the user can turn a session into a
// shortcut. Stored with the keys "timestamp" (seconds since 2001), "kind", "summary", "toolName"
// and "appName".
struct CoachAgentTraceStep {
    enum class Kind { peek, actuation, explain };

    WallTime timestamp{};
    Kind kind = Kind::peek;
    std::string summary;
    std::optional<std::string> toolName;
    std::optional<std::string> appName;

    bool operator==(const CoachAgentTraceStep&) const = default;
};

// "peek", "actuation", "explain".
const char* rawValue(CoachAgentTraceStep::Kind kind);

void to_json(nlohmann::json& json, const CoachAgentTraceStep& step);
// Throws nlohmann::json::exception for a record that is not a step.
void from_json(const nlohmann::json& json, CoachAgentTraceStep& step);

// The short trace of the agent's session: the newest 40 steps. Safe from any thread.
class CoachAgentTraceRecorder {
  public:
    static constexpr size_t maxSteps = 40;

    void record(CoachAgentTraceStep step);
    std::vector<CoachAgentTraceStep> snapshot() const;
    void clear();
    bool hasSteps() const;

    // One line per step: "[12:04:05] actuation (click_element) in Files: Clicked Save".
    std::string teachHandoffText() const;
    std::string shortcutDraftSummary() const;
    // The same lines for steps already taken from the recorder.
    static std::string teachHandoffText(const std::vector<CoachAgentTraceStep>& steps);

  private:
    mutable std::mutex mutex_;
    std::vector<CoachAgentTraceStep> steps_;
};

}  // namespace orvex
