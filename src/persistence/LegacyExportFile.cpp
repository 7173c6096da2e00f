#include "persistence/LegacyExportFile.h"

#include "persistence/LegacyDictionary.h"
#include "persistence/LegacyEntityReaders.h"
#include "persistence/PropertyList.h"

namespace orvex {
namespace {

template <class Entity, class Read>
std::vector<Entity> readAll(const LegacyDictionary& file, const char* key, Read read,
                            LegacyMigrationCollector& collector) {
    std::vector<Entity> entities;
    if (const PlistValue::Array* entries = file.array(key)) {
        for (const PlistValue& entry : *entries) {
            if (auto entity = read(entry, collector)) {
                entities.push_back(std::move(*entity));
            }
        }
    }
    return entities;
}

}  // namespace

std::optional<ExportBundle> readLegacyExportFile(std::string_view data, WallTime now,
                                                 LegacyMigrationCollector* collector) {
    const auto root = parsePropertyList(data);
    if (!root || !root->dictionary()) {
        return std::nullopt;
    }
    LegacyMigrationCollector ignored;
    LegacyMigrationCollector& skipped = collector ? *collector : ignored;
    const LegacyDictionary file(*root);
    ExportBundle bundle;
    bundle.exportDate = now;
    bundle.actions = readAll<Action>(file, "exportedactions", LegacyEntityReaders::action, skipped);
    bundle.shortcuts =
        readAll<Shortcut>(file, "exportedshortcuts", LegacyEntityReaders::shortcut, skipped);
    bundle.launchers =
        readAll<Launcher>(file, "exportedlaunchers", LegacyEntityReaders::launcher, skipped);
    bundle.contexts =
        readAll<Context>(file, "exportedcontexts", LegacyEntityReaders::context, skipped);
    bundle.menus = readAll<OXMenu>(file, "exportedmenus", LegacyEntityReaders::menu, skipped);
    bundle.palettes =
        readAll<Palette>(file, "exportedpalettes", LegacyEntityReaders::palette, skipped);
    return bundle;
}

}  // namespace orvex
