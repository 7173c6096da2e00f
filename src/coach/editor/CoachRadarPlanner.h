#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "coach/editor/CoachRadarDestination.h"

namespace orvex {

// What the radar knows of the document and the engine when it looks at an area.
struct CoachRadarContext {
    int64_t shortcutsCount = 0;
    int64_t menusCount = 0;
    int64_t palettesCount = 0;
    int64_t contextsCount = 0;
    int64_t launchersCount = 0;
    bool engineRunning = false;

    bool operator==(const CoachRadarContext&) const = default;
};

// A short introduction to an area that is empty or easy to overlook, with a poster of first
// steps and the question that hands the topic to the coach.
struct CoachRadarNotice {
    CoachRadarDestination destination = CoachRadarDestination::shortcuts;
    std::string title;
    std::string message;
    std::string prompt;
    std::string coachPrompt;
    std::string posterTitle;
    std::vector<std::string> posterSteps;

    bool operator==(const CoachRadarNotice&) const = default;
};

// Decides which areas deserve a notice. Only the counts of shortcuts, menus and palettes matter:
// the shortcuts area only while there are none, and the coach, canvas and log never.
namespace CoachRadarPlanner {

std::optional<CoachRadarNotice> notice(CoachRadarDestination destination,
                                       const CoachRadarContext& context);

}  // namespace CoachRadarPlanner
}  // namespace orvex
