/*
 * Parses the bytes as a property list, then runs each of the six arrays through its entity reader
 * and gathers the results in one bundle. The collector and the path list are shared by all six
 * passes and kept equally long, so the path at an index belongs to the skipped item at that index.
 */
#include "persistence/LegacyExportFile.h"

#include "persistence/LegacyDictionary.h"
#include "persistence/LegacyEntityReaders.h"
#include "persistence/PropertyList.h"

namespace orvex {
namespace {

// Converts one array in order. Entries that give nothing leave no gap, so an entity's position in
// the result can differ from its index in the file; the paths use the file's index.
template <class Entity, class Read>
std::vector<Entity> readAll(const LegacyDictionary& file, const char* key, Read read,
                            LegacyMigrationCollector& collector,
                            std::vector<std::string>& skippedPaths) {
    std::vector<Entity> entities;
    if (const PlistValue::Array* entries = file.array(key)) {
        for (size_t index = 0; index < entries->size(); ++index) {
            if (auto entity = read((*entries)[index], collector)) {
                entities.push_back(std::move(*entity));
            }
            // Growing the list to the number of records gives every record this entry just added
            // the entry's path, and does nothing if it added none. If there were 2 records and
            // entry 2 of "exportedmenus" adds 3, positions 2 to 4 all become "exportedmenus[2]".
            skippedPaths.resize(collector.skipped.size(),
                                std::string(key) + "[" + std::to_string(index) + "]");
        }
    }
    return entities;
}

}  // namespace

std::optional<ExportBundle> readLegacyExportFile(std::string_view data, WallTime now,
                                                 LegacyMigrationCollector* collector,
                                                 std::vector<std::string>* skippedPaths) {
    // A failure here returns before the caller's collector or path list is touched.
    const auto root = parsePropertyList(data);
    if (!root || !root->dictionary()) {
        return std::nullopt;
    }
    // Local objects take the place of omitted arguments, so the code below needs no null checks.
    LegacyMigrationCollector ignored;
    LegacyMigrationCollector& skipped = collector ? *collector : ignored;
    std::vector<std::string> ignoredPaths;
    std::vector<std::string>& paths = skippedPaths ? *skippedPaths : ignoredPaths;
    // A collector passed in may already hold records. They get empty paths, and surplus paths are
    // cut, so that readAll starts with equal lengths.
    paths.resize(skipped.skipped.size());
    const LegacyDictionary file(*root);
    ExportBundle bundle;
    bundle.exportDate = now;
    // The order of these calls is also the order of the records: skipped actions come first,
    // skipped palettes last.
    bundle.actions =
        readAll<Action>(file, "exportedactions", LegacyEntityReaders::action, skipped, paths);
    bundle.shortcuts =
        readAll<Shortcut>(file, "exportedshortcuts", LegacyEntityReaders::shortcut, skipped, paths);
    bundle.launchers =
        readAll<Launcher>(file, "exportedlaunchers", LegacyEntityReaders::launcher, skipped, paths);
    bundle.contexts =
        readAll<Context>(file, "exportedcontexts", LegacyEntityReaders::context, skipped, paths);
    bundle.menus =
        readAll<OXMenu>(file, "exportedmenus", LegacyEntityReaders::menu, skipped, paths);
    bundle.palettes =
        readAll<Palette>(file, "exportedpalettes", LegacyEntityReaders::palette, skipped, paths);
    return bundle;
}

}  // namespace orvex
