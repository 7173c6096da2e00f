#include "coach/agent/CoachAgentTraceRecorder.h"

#include <fmt/format.h>

#include <ctime>

#include "base/DateFormats.h"

namespace orvex {

namespace {

// The time of day in GMT with colons and no date or zone, as the trace shows it.
std::string timeOfDay(WallTime time) {
    const std::time_t seconds =
        std::chrono::system_clock::to_time_t(std::chrono::floor<std::chrono::seconds>(time));
    std::tm parts{};
    gmtime_r(&seconds, &parts);
    return fmt::format("{:02}:{:02}:{:02}", parts.tm_hour, parts.tm_min, parts.tm_sec);
}

}  // namespace

std::string CoachAgentTraceRecorder::teachHandoffText(
    const std::vector<CoachAgentTraceStep>& steps) {
    std::string text;
    for (size_t i = 0; i < steps.size(); ++i) {
        const CoachAgentTraceStep& step = steps[i];
        if (i > 0) {
            text += '\n';
        }
        text += "[" + timeOfDay(step.timestamp) + "] " + rawValue(step.kind);
        if (step.toolName) {
            text += " (" + *step.toolName + ")";
        }
        if (step.appName) {
            text += " in " + *step.appName;
        }
        text += ": " + step.summary;
    }
    return text;
}

const char* rawValue(CoachAgentTraceStep::Kind kind) {
    switch (kind) {
        case CoachAgentTraceStep::Kind::peek:
            return "peek";
        case CoachAgentTraceStep::Kind::actuation:
            return "actuation";
        case CoachAgentTraceStep::Kind::explain:
            return "explain";
    }
    return "peek";
}

void to_json(nlohmann::json& json, const CoachAgentTraceStep& step) {
    json = nlohmann::json{{"timestamp", referenceSeconds(step.timestamp)},
                          {"kind", rawValue(step.kind)},
                          {"summary", step.summary}};
    if (step.toolName) {
        json["toolName"] = *step.toolName;
    }
    if (step.appName) {
        json["appName"] = *step.appName;
    }
}

void from_json(const nlohmann::json& json, CoachAgentTraceStep& step) {
    step.timestamp = fromReferenceSeconds(json.at("timestamp").get<double>());
    const std::string kind = json.at("kind").get<std::string>();
    if (kind == "peek") {
        step.kind = CoachAgentTraceStep::Kind::peek;
    } else if (kind == "actuation") {
        step.kind = CoachAgentTraceStep::Kind::actuation;
    } else if (kind == "explain") {
        step.kind = CoachAgentTraceStep::Kind::explain;
    } else {
        throw nlohmann::json::other_error::create(501, "unknown trace step kind '" + kind + "'",
                                                  &json);
    }
    step.summary = json.at("summary").get<std::string>();
    step.toolName.reset();
    step.appName.reset();
    if (json.contains("toolName") && !json["toolName"].is_null()) {
        step.toolName = json["toolName"].get<std::string>();
    }
    if (json.contains("appName") && !json["appName"].is_null()) {
        step.appName = json["appName"].get<std::string>();
    }
}

void CoachAgentTraceRecorder::record(CoachAgentTraceStep step) {
    std::lock_guard lock(mutex_);
    steps_.push_back(std::move(step));
    if (steps_.size() > maxSteps) {
        steps_.erase(steps_.begin(), steps_.end() - static_cast<std::ptrdiff_t>(maxSteps));
    }
}

std::vector<CoachAgentTraceStep> CoachAgentTraceRecorder::snapshot() const {
    std::lock_guard lock(mutex_);
    return steps_;
}

void CoachAgentTraceRecorder::clear() {
    std::lock_guard lock(mutex_);
    steps_.clear();
}

bool CoachAgentTraceRecorder::hasSteps() const {
    std::lock_guard lock(mutex_);
    return !steps_.empty();
}

std::string CoachAgentTraceRecorder::teachHandoffText() const {
    return teachHandoffText(snapshot());
}

std::string CoachAgentTraceRecorder::shortcutDraftSummary() const {
    // One snapshot for both the count and the lines, so a step recorded meanwhile cannot make
    // them disagree.
    const std::vector<CoachAgentTraceStep> steps = snapshot();
    return "Dor Arida session (" + std::to_string(steps.size()) + " step" +
           (steps.size() == 1 ? "" : "s") + "):\n\n" + teachHandoffText(steps) +
           "\n\nPaste this into Teach or ask the coach to turn it into a Orvex shortcut.";
}

}  // namespace orvex
