#pragma once

#include <optional>

#include "model/DataStore.h"
#include "persistence/LegacyMigrationCollector.h"
#include "persistence/PropertyList.h"

namespace orvex {

// Converts one dictionary of the earlier application's files into an entity, keeping its
// identifier. What cannot be converted gives none and is recorded in `collector` with its
// category ("action", "shortcut", ...), name, identifier and reason; parts of an entity that
// cannot be converted (a step without an action, a built-in menu item) are left out of it.
struct LegacyEntityReaders {
    // The class an action without "actionclass" had in the earlier application.
    static constexpr const char* kGenericActionClass = "NeboAction";

    static std::optional<Action> action(const PlistValue& entry,
                                        LegacyMigrationCollector& collector);
    static std::optional<Shortcut> shortcut(const PlistValue& entry,
                                            LegacyMigrationCollector& collector);
    static std::optional<Launcher> launcher(const PlistValue& entry,
                                            LegacyMigrationCollector& collector);
    static std::optional<Context> context(const PlistValue& entry,
                                          LegacyMigrationCollector& collector);
    static std::optional<OXMenu> menu(const PlistValue& entry, LegacyMigrationCollector& collector);
    static std::optional<Palette> palette(const PlistValue& entry,
                                          LegacyMigrationCollector& collector);
};

}  // namespace orvex
