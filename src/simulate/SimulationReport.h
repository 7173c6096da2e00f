#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "base/Clock.h"
#include "engine/ActivityLogEntry.h"
#include "engine/ExecutionOutcome.h"
#include "engine/RunOrigin.h"
#include "model/DataStore.h"
#include "platform/fake/FakeJournal.h"
#include "simulate/SimulatedCalendar.h"
#include "simulate/SimulationScript.h"

namespace orvex::simulate {

// Turns what happens during a simulation into the lines of its output: one JSON object each,
// "type" and "time" first so that a reader can scan the lines by eye, and the members of each
// type in a fixed order, so that two runs of the same script print the same bytes.
//
// Lives on the simulation's single thread.
class SimulationReport {
  public:
    using Line = nlohmann::ordered_json;
    using Output = std::function<void(const Line& line)>;

    SimulationReport(const Clock& clock, Output output)
        : clock_(clock), output_(std::move(output)) {}

    // The machine's time zone. Outside UTC every line carries "localTime", the wall clock of
    // that zone, beside "time".
    void setTimeZone(const std::string& zoneID);

    void step(const SimulationStep& step);
    // A record of the desktop's journal: delivered key events become "key" lines, every other
    // request a "platform" line.
    void journal(const fake::JournalEntry& entry);
    void logEntry(const ActivityLogEntry& entry);
    void runStarted(const Shortcut& shortcut, const RunOrigin& origin);
    void runFinished(const Shortcut& shortcut, const ExecutionOutcome& outcome);
    void coachPrompt(const std::string& prompt);
    // An action that would have reached outside the simulated desktop, not carried out.
    void outsideAction(std::string_view pluginClass, const nlohmann::ordered_json& details);
    void saved(bool written);
    void saveFailed(const std::string& error);
    void debugLine(std::string_view line);
    void end(size_t steps);

  private:
    Line start(const char* type) const;
    Line start(const char* type, WallTime time) const;

    const Clock& clock_;
    Output output_;
    std::unique_ptr<LocalTimeFormat> localTime_;
    // The last frame each panel was given, for the line that says it was hidden.
    std::map<uint64_t, nlohmann::json> panelFrames_;
};

}  // namespace orvex::simulate
