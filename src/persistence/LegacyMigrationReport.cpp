/*
 * Counts a store's six collections and puts the counts into a readable line.
 */
#include "persistence/LegacyMigrationReport.h"

#include <array>
#include <utility>

#include "model/DataStore.h"

namespace orvex {

LegacyMigrationReport LegacyMigrationReport::from(const DataStore& store) {
    return LegacyMigrationReport{
        .shortcuts = static_cast<int64_t>(store.shortcuts.size()),
        .actions = static_cast<int64_t>(store.actions.size()),
        .launchers = static_cast<int64_t>(store.launchers.size()),
        .contexts = static_cast<int64_t>(store.contexts.size()),
        .menus = static_cast<int64_t>(store.menus.size()),
        .palettes = static_cast<int64_t>(store.palettes.size()),
    };
}

std::string LegacyMigrationReport::summary() const {
    // The order here is the order of the text, and each noun is singular because the plural is
    // made by adding an "s".
    const std::array<std::pair<int64_t, const char*>, 6> counts{{
        {shortcuts, "shortcut"},
        {actions, "action"},
        {launchers, "trigger"},
        {contexts, "context"},
        {menus, "menu"},
        {palettes, "palette"},
    }};
    std::string text;
    for (const auto& [count, noun] : counts) {
        // Zero counts are passed over before the separator is added, so no stray comma appears: 1
        // shortcut, 0 actions and 2 launchers give "1 shortcut, 2 triggers".
        if (count < 1) {
            continue;
        }
        if (!text.empty()) {
            text += ", ";
        }
        text += std::to_string(count);
        text += ' ';
        text += noun;
        if (count != 1) {
            text += 's';
        }
    }
    return text.empty() ? std::string("No shortcuts found") : text;
}

}  // namespace orvex
