#pragma once

#include <cstdint>
#include <string>

namespace orvex {

struct DataStore;

// How much a migration of the earlier application's data brought in, one count per collection.
struct LegacyMigrationReport {
    int64_t shortcuts = 0;
    int64_t actions = 0;
    int64_t launchers = 0;
    int64_t contexts = 0;
    int64_t menus = 0;
    int64_t palettes = 0;

    // The sizes of the store's six collections.
    static LegacyMigrationReport from(const DataStore& store);

    // True when the migration brought at least one shortcut or action.
    bool hasContent() const { return shortcuts > 0 || actions > 0; }
    // "1 shortcut, 2 triggers": every non-zero count with its noun, launchers called triggers;
    // "No shortcuts found" when every count is zero.
    std::string summary() const;

    bool operator==(const LegacyMigrationReport&) const = default;
};

}  // namespace orvex
