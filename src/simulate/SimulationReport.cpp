/*
 * Builds one JSON object per happening and hands it to the output callback at once, keeping no
 * lines itself. The reporting methods begin with start(), which stamps the type and time, then
 * append their own members and call output_. What carries over between calls is the optional
 * local-time formatter and the last known frame of each panel, so journal entries must arrive in
 * the order they happened.
 */
#include "simulate/SimulationReport.h"

#include "base/DateFormats.h"
#include "simulate/ModifierNames.h"

namespace orvex::simulate {

namespace {

// Gives an empty array when no modifier is set, so a reader finds "modifiers" as a list in either
// case.
nlohmann::json namedModifiers(uint64_t flags) {
    nlohmann::json names = nlohmann::json::array();
    for (std::string_view name : modifierNames(flags)) {
        names.push_back(name);
    }
    return names;
}

}  // namespace

void SimulationReport::setTimeZone(const std::string& zoneID) {
    // A null formatter is what makes start() leave out "localTime". Only the exact text "UTC" has
    // this effect; any other zone name gets a formatter, which replaces the one from an earlier
    // call.
    localTime_ = zoneID == "UTC" ? nullptr : std::make_unique<LocalTimeFormat>(zoneID);
}

SimulationReport::Line SimulationReport::start(const char* type) const {
    return start(type, clock_.wallNow());
}

// Line keeps insertion order, so whatever is set here precedes the members the callers add. Moving
// an assignment changes the printed bytes.
SimulationReport::Line SimulationReport::start(const char* type, WallTime time) const {
    Line line;
    line["type"] = type;
    line["time"] = formatISO8601(time, true);
    if (localTime_) {
        line["localTime"] = localTime_->format(time);
    }
    return line;
}

void SimulationReport::step(const SimulationStep& step) {
    Line line = start("step");
    line["line"] = step.line;
    line["event"] = step.name;
    output_(line);
}

// Key deliveries are written member by member and return early; the other entries go through their
// generic JSON form, which is then adjusted and copied.
void SimulationReport::journal(const fake::JournalEntry& entry) {
    if (const auto* delivered = std::get_if<fake::journal::KeyDelivered>(&entry)) {
        const KeyEvent& event = delivered->event;
        Line line = start("key");
        line["event"] = toString(event.type);
        line["keyCode"] = event.keyCode;
        line["flags"] = event.flags;
        line["modifiers"] = namedModifiers(event.flags);
        line["autorepeat"] = event.isAutorepeat;
        if (event.isSynthetic) {
            line["synthetic"] = true;
        }
        line["swallowed"] = delivered->outcome == fake::KeyOutcome::swallowed;
        // An untapped event has "swallowed" false like one that was let through; this extra member
        // tells the two apart.
        if (delivered->outcome == fake::KeyOutcome::untapped) {
            line["seenByTap"] = false;
        }
        output_(line);
        return;
    }
    nlohmann::json request = fake::toJSON(entry);
    // A panel is hidden where it was last placed; the desktop's record names only the panel, so
    // the report adds the frame it last saw for it.
    if (request.contains("panel")) {
        const uint64_t panel = request.at("panel");
        // A new frame overwrites the stored one. Hiding keeps it, so a panel hidden twice gets its
        // frame both times, while closing drops it and the map does not grow with dead panels.
        if (request.contains("frame")) {
            panelFrames_[panel] = request.at("frame");
        } else if (std::holds_alternative<fake::journal::PanelHidden>(entry) &&
                   panelFrames_.contains(panel)) {
            request["frame"] = panelFrames_.at(panel);
        } else if (std::holds_alternative<fake::journal::PanelClosed>(entry)) {
            panelFrames_.erase(panel);
        }
    }
    if (request.at("request") == "keyPosted") {
        // This is a reference into `request`, so the added names are part of what the loop below
        // copies.
        nlohmann::json& keyEvent = request.at("keyEvent");
        keyEvent["modifiers"] = namedModifiers(keyEvent.at("flags").get<uint64_t>());
    }
    Line line = start("platform");
    // Set first to lead the remaining members, hence the skip in the loop. A plain nlohmann::json
    // iterates its keys in sorted order, which keeps the rest of the line stable.
    line["request"] = request.at("request");
    for (const auto& [key, value] : request.items()) {
        if (key != "request") {
            line[key] = value;
        }
    }
    output_(line);
}

void SimulationReport::logEntry(const ActivityLogEntry& entry) {
    // Stamped with the entry's own date rather than the clock's present reading.
    Line line = start("log", entry.date);
    line["shortcut"] = entry.shortcutName;
    line["message"] = entry.message;
    line["isError"] = entry.isError;
    output_(line);
}

void SimulationReport::runStarted(const Shortcut& shortcut, const RunOrigin& origin) {
    Line line = start("runStarted");
    line["shortcutId"] = shortcut.id;
    line["shortcut"] = shortcut.name;
    line["startedBy"] = toString(origin.kind);
    if (origin.kind == RunOrigin::Kind::launcher) {
        line["launcherId"] = origin.launcherID;
        line["launcher"] = origin.launcherName;
    }
    output_(line);
}

void SimulationReport::runFinished(const Shortcut& shortcut, const ExecutionOutcome& outcome) {
    Line line = start("runFinished");
    line["shortcutId"] = shortcut.id;
    line["shortcut"] = shortcut.name;
    line["succeeded"] = outcome.succeeded();
    line["output"] = outcome.output;
    // The member is absent, not null, when the run had no error.
    if (outcome.error) {
        line["error"] = *outcome.error;
    }
    output_(line);
}

void SimulationReport::coachPrompt(const std::string& prompt) {
    Line line = start("coachPrompt");
    line["prompt"] = prompt;
    output_(line);
}

void SimulationReport::outsideAction(std::string_view pluginClass,
                                     const nlohmann::ordered_json& details) {
    Line line = start("simulated");
    line["action"] = std::string(pluginClass);
    line["details"] = details;
    output_(line);
}

void SimulationReport::saved(bool written) {
    Line line = start("saved");
    line["written"] = written;
    output_(line);
}

void SimulationReport::saveFailed(const std::string& error) {
    Line line = start("saveFailed");
    line["error"] = error;
    output_(line);
}

void SimulationReport::debugLine(std::string_view text) {
    Line line = start("debug");
    line["line"] = std::string(text);
    output_(line);
}

void SimulationReport::end(size_t steps) {
    Line line = start("end");
    line["steps"] = steps;
    output_(line);
}

}  // namespace orvex::simulate
