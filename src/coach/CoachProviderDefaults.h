#pragma once

#include "coach/OrvexCoachContextProvider.h"

namespace orvex::CoachProviderDefaults {

// Fills every empty closure of `configuration` with the one that works on the running system.
void apply(OrvexCoachContextProvider::Configuration& configuration);

}  // namespace orvex::CoachProviderDefaults
