#pragma once

#include <optional>
#include <string>

#include "model/EntityID.h"
#include "persistence/LegacyDictionary.h"
#include "persistence/LegacyMigrationCollector.h"

namespace orvex {

// Helpers shared by the readers of the earlier application's entities.

// Seconds as the model's 32-bit float: absent is 0, NaN is 0, and values beyond a hundred years
// either way (the longest delay a timer is given) are clamped there.
float legacyFloat(std::optional<double> seconds);

// The part every entity shares: its dictionary, name ("Untitled" when absent) and identifier.
struct LegacyEntityStart {
    LegacyDictionary dictionary;
    std::string name;
    std::optional<EntityID> id;
    bool valid = true;
};

// Reads the shared part; an entry that is not a dictionary or has no usable identifier is
// recorded as skipped and comes back not valid.
LegacyEntityStart startLegacyEntity(const PlistValue& entry, const char* category,
                                    const char* idKey, const char* nameKey,
                                    LegacyMigrationCollector& collector);

}  // namespace orvex
