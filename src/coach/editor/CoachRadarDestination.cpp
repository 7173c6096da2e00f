/*
 * Translates between the editor areas and their two spellings, a lower-case stored word and a
 * display name. Reading a stored word back goes through the same function that writes it.
 */
#include "coach/editor/CoachRadarDestination.h"

namespace orvex {

std::string_view rawValue(CoachRadarDestination destination) {
    switch (destination) {
        case CoachRadarDestination::shortcuts:
            return "shortcuts";
        case CoachRadarDestination::menus:
            return "menus";
        case CoachRadarDestination::palettes:
            return "palettes";
        case CoachRadarDestination::coach:
            return "coach";
        case CoachRadarDestination::speech:
            return "speech";
        case CoachRadarDestination::canvas:
            return "canvas";
        case CoachRadarDestination::teach:
            return "teach";
        case CoachRadarDestination::security:
            return "security";
        case CoachRadarDestination::log:
            return "log";
    }
    // Reached just by a value outside the enumerators, such as one made by a cast. The switch has
    // no default, so a compiler that checks enum switches can report a new area without a case.
    return "coach";
}

std::optional<CoachRadarDestination> coachRadarDestination(std::string_view raw) {
    // Searches through rawValue instead of a second table, so both directions agree. The match is
    // exact: "log" is found and "Log" is not. A new area must also join
    // kAllCoachRadarDestinations, or its word is not recognised here.
    for (const CoachRadarDestination destination : kAllCoachRadarDestinations) {
        if (rawValue(destination) == raw) {
            return destination;
        }
    }
    return std::nullopt;
}

std::string_view displayName(CoachRadarDestination destination) {
    switch (destination) {
        case CoachRadarDestination::shortcuts:
            return "Shortcuts";
        case CoachRadarDestination::menus:
            return "Menus";
        case CoachRadarDestination::palettes:
            return "Palettes";
        case CoachRadarDestination::coach:
            return "AI Coach";
        case CoachRadarDestination::speech:
            return "Speech";
        case CoachRadarDestination::canvas:
            return "AI Canvas";
        case CoachRadarDestination::teach:
            return "Teach";
        case CoachRadarDestination::security:
            return "Security";
        case CoachRadarDestination::log:
            return "Activity Log";
    }
    return "AI Coach";
}

}  // namespace orvex
