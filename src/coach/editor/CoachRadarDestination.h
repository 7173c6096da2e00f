#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace orvex {

// The areas of the editor window the coach can talk about.
enum class CoachRadarDestination {
    shortcuts,
    menus,
    palettes,
    coach,
    speech,
    canvas,
    teach,
    security,
    log
};

inline constexpr std::array<CoachRadarDestination, 9> kAllCoachRadarDestinations{
    CoachRadarDestination::shortcuts, CoachRadarDestination::menus,
    CoachRadarDestination::palettes,  CoachRadarDestination::coach,
    CoachRadarDestination::speech,    CoachRadarDestination::canvas,
    CoachRadarDestination::teach,     CoachRadarDestination::security,
    CoachRadarDestination::log,
};

// The stored word for an area ("shortcuts") and back; nothing for an unknown word.
std::string_view rawValue(CoachRadarDestination destination);
std::optional<CoachRadarDestination> coachRadarDestination(std::string_view raw);
// The name the editor shows for an area ("AI Coach").
std::string_view displayName(CoachRadarDestination destination);

}  // namespace orvex
