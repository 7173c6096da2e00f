#include "persistence/LegacyPlistReader.h"

#include <algorithm>
#include <array>
#include <fstream>
#include <limits>
#include <sstream>

#include "persistence/LegacyDictionary.h"
#include "persistence/LegacyEntityReaders.h"

namespace orvex {
namespace {

namespace fs = std::filesystem;

constexpr std::array<const char*, 7> kLegacyFiles = {
    "Actions.plist", "Shortcuts.plist", "Launchers.plist",  "Contexts.plist",
    "Menus.plist",   "Palettes.plist",  "Preferences.plist"};

// The property list of `file`, when it exists, is small enough and parses.
std::optional<PlistValue> readPropertyList(const fs::path& file) {
    std::error_code error;
    const auto size = fs::file_size(file, error);
    if (error || size > kMaxPropertyListBytes) {
        return std::nullopt;
    }
    std::ifstream stream(file, std::ios::binary);
    if (!stream) {
        return std::nullopt;
    }
    std::ostringstream bytes;
    bytes << stream.rdbuf();
    return parsePropertyList(bytes.str());
}

size_t arraySize(const fs::path& file, const char* key) {
    const auto root = readPropertyList(file);
    const PlistValue::Array* entries = root ? LegacyDictionary(*root).array(key) : nullptr;
    return entries ? entries->size() : 0;
}

// Reads one entity file into `entities` and the kind's counter (1 when absent or not a number
// that fits).
template <class Entity, class Read>
void readEntityFile(const fs::path& file, const char* arrayKey, Read read,
                    std::vector<Entity>& entities, EntityID& nextID,
                    LegacyMigrationCollector& collector) {
    nextID = 1;
    const auto root = readPropertyList(file);
    if (!root) {
        return;
    }
    const LegacyDictionary dictionary(*root);
    nextID = dictionary.identifier("nextID").value_or(1);
    if (const PlistValue::Array* entries = dictionary.array(arrayKey)) {
        for (const PlistValue& entry : *entries) {
            if (auto entity = read(entry, collector)) {
                entities.push_back(std::move(*entity));
            }
        }
    }
}

}  // namespace

std::optional<fs::path> LegacyPlistReader::resolveLegacyDirectory() const {
    std::error_code error;
    // The "Orvex" folder also keeps this system's chat-channel settings: it counts as the
    // earlier application's only when it holds one of that application's files, or a channel
    // set up before the first start would hide the other folder's data from the migration.
    const bool orvexHoldsLegacyFiles = std::any_of(
        std::begin(kLegacyFiles), std::end(kLegacyFiles),
        [&](const char* name) { return fs::exists(orvexDataDirectory() / name, error); });
    if (orvexHoldsLegacyFiles) {
        return orvexDataDirectory();
    }
    if (fs::is_directory(legacyDataDirectory(), error)) {
        return legacyDataDirectory();
    }
    return std::nullopt;
}

bool LegacyPlistReader::hasLegacyInstallation() const {
    const auto directory = resolveLegacyDirectory();
    std::error_code error;
    return directory &&
           std::any_of(std::begin(kLegacyFiles), std::end(kLegacyFiles), [&](const char* name) {
               return fs::is_regular_file(*directory / name, error);
           });
}

bool LegacyPlistReader::hasLegacyData() const {
    const auto directory = resolveLegacyDirectory();
    return directory && countLegacyItems(*directory) > 0;
}

int64_t LegacyPlistReader::countLegacyItems(const fs::path& directory) const {
    return static_cast<int64_t>(arraySize(directory / "Shortcuts.plist", "shortcutsarray") +
                                arraySize(directory / "Actions.plist", "actionsarray"));
}

std::optional<WallTime> LegacyPlistReader::legacyDataModificationDate() const {
    const auto directory = resolveLegacyDirectory();
    if (!directory) {
        return std::nullopt;
    }
    std::optional<WallTime> newest;
    for (const char* name : kLegacyFiles) {
        std::error_code error;
        const auto written = fs::last_write_time(*directory / name, error);
        if (error) {
            continue;
        }
        const auto time = std::chrono::file_clock::to_sys(written);
        const WallTime wall = std::chrono::time_point_cast<WallTime::duration>(time);
        if (!newest || wall > *newest) {
            newest = wall;
        }
    }
    return newest;
}

LegacyMigrationDetail LegacyPlistReader::loadDataStoreWithDetail(
    const std::optional<fs::path>& given) const {
    const auto directory = given ? given : resolveLegacyDirectory();
    if (!directory) {
        return LegacyMigrationDetail(DataStore(), {});
    }
    DataStore store;
    LegacyMigrationCollector collector;
    NextIdentifiers& next = store.nextIDs;
    readEntityFile(*directory / "Actions.plist", "actionsarray", LegacyEntityReaders::action,
                   store.actions, next.actions, collector);
    readEntityFile(*directory / "Shortcuts.plist", "shortcutsarray", LegacyEntityReaders::shortcut,
                   store.shortcuts, next.shortcuts, collector);
    readEntityFile(*directory / "Launchers.plist", "launchersarray", LegacyEntityReaders::launcher,
                   store.launchers, next.launchers, collector);
    readEntityFile(*directory / "Contexts.plist", "contextsarray", LegacyEntityReaders::context,
                   store.contexts, next.contexts, collector);
    readEntityFile(*directory / "Menus.plist", "menusarray", LegacyEntityReaders::menu, store.menus,
                   next.menus, collector);
    readEntityFile(*directory / "Palettes.plist", "palettesarray", LegacyEntityReaders::palette,
                   store.palettes, next.palettes, collector);
    if (const auto preferences = readPropertyList(*directory / "Preferences.plist");
        preferences && preferences->dictionary()) {
        store.preferences.values = *preferences->toAnyCodable().mapValue();
    }
    return LegacyMigrationDetail(std::move(store), std::move(collector.skipped));
}

}  // namespace orvex
