#pragma once

#include "coach/providers/OrvexCoachContextProvider.h"

namespace orvex {

class CoachManualLibrary;
class EditorObservationCenter;
class PointerHelpCenter;

namespace CoachProviderDefaults {

// The coach's centres that its host builds and keeps for as long as the providers it configures:
// what the editor last reported, what the pointer rests on, and the user's imported manuals.
struct HostCentres {
    EditorObservationCenter& editorObservation;
    PointerHelpCenter& pointerHelp;
    CoachManualLibrary& manuals;
};

// Fills every empty closure of `configuration` with the one that works on the running system,
// reading the host's `centres`. The host applies it before it builds the provider.
void apply(OrvexCoachContextProvider::Configuration& configuration, HostCentres centres);

}  // namespace CoachProviderDefaults
}  // namespace orvex
