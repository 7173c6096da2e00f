#include "persistence/DataPersistence.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <system_error>
#include <utility>

#include "base/AtomicFile.h"
#include "model/DocumentCodec.h"

namespace orvex {

namespace {

constexpr size_t kMaximumSkippedLines = 25;

// A score that no longer fits cannot come from a store that fits in memory, so it means the
// program is broken; carrying on with a wrapped value would pick the wrong copy silently.
int64_t checkedAdd(int64_t a, int64_t b) {
    int64_t sum = 0;
    if (__builtin_add_overflow(a, b, &sum)) {
        std::fputs("DataPersistence: content score overflow\n", stderr);
        std::abort();
    }
    return sum;
}

int64_t checkedTimes(size_t count, int64_t weight) {
    int64_t product = 0;
    if (__builtin_mul_overflow(static_cast<int64_t>(count), weight, &product) ||
        count > static_cast<size_t>(INT64_MAX)) {
        std::fputs("DataPersistence: content score overflow\n", stderr);
        std::abort();
    }
    return product;
}

}  // namespace

DataPersistence::DataPersistence(DataDirectories directories, SecretMigration migrateSecrets,
                                 std::shared_ptr<const LegacyDataSource> legacy)
    : DataPersistence(
          DirectoryProvider([directories = std::move(directories)] { return directories; }),
          std::move(migrateSecrets), std::move(legacy)) {}

DataPersistence::DataPersistence(DirectoryProvider directories, SecretMigration migrateSecrets,
                                 std::shared_ptr<const LegacyDataSource> legacy)
    : directories_(std::move(directories)),
      migrateSecrets_(std::move(migrateSecrets)),
      legacy_(legacy ? std::move(legacy) : std::make_shared<NoLegacyData>()) {}

int64_t DataPersistence::contentScore(const DataStore& store) {
    int64_t score = checkedTimes(store.actions.size(), 8);
    score = checkedAdd(score, checkedTimes(store.launchers.size(), 8));
    score = checkedAdd(score, checkedTimes(store.shortcuts.size(), 4));
    for (const Shortcut& shortcut : store.shortcuts) {
        score = checkedAdd(score, checkedTimes(shortcut.actions.size(), 4));
        score = checkedAdd(score, checkedTimes(shortcut.launchers.size(), 4));
        if (!shortcut.actions.empty()) {
            score = checkedAdd(score, 2);
        }
        if (!shortcut.launchers.empty()) {
            score = checkedAdd(score, 2);
        }
    }
    return score;
}

const DataStore& DataPersistence::pickRicher(const DataStore& a, const DataStore& b) {
    const int64_t scoreA = contentScore(a);
    const int64_t scoreB = contentScore(b);
    if (scoreA != scoreB) {
        return scoreA > scoreB ? a : b;
    }
    return a.shortcuts.size() < b.shortcuts.size() ? b : a;
}

std::optional<DataStore> DataPersistence::readStore(const std::filesystem::path& directory) {
    // Whatever cannot be read whole counts as absent: a half-read or empty document must never
    // be taken for the user's data, or it would replace a copy that still holds everything.
    try {
        const std::string text = readFile(directory / kDataStoreFileName);
        if (text.empty()) {
            return std::nullopt;
        }
        return decodeJsonText<DataStore>(text);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

std::optional<DataStore> DataPersistence::load() const {
    return readStore(directories_().active);
}

void DataPersistence::save(const DataStore& store) const {
    saveIn(directories_(), store);
}

void DataPersistence::saveIn(const DataDirectories& directories, const DataStore& store) const {
    DataStore copy = store;
    if (migrateSecrets_) {
        migrateSecrets_(copy);
    }
    createDirectories(directories.active);
    const std::string text = encodeJsonText(copy);
    writeFileAtomically(directories.active / kDataStoreFileName, text);
    // A writer killed mid-save (a crash, a power cut) leaves its temporary copy behind; the
    // next good save sweeps such leftovers once no write could still be using them.
    removeStaleTemporaryFiles(directories.active / kDataStoreFileName, kStaleTemporaryFileAge);
    createMarker(directories);
    if (directories.cloudSignedIn) {
        backupToLocal(directories, copy);
    }
}

void DataPersistence::backupToLocal(const DataDirectories& directories, const DataStore& store) {
    // The local copy is a convenience beside the synced one; failing to write it must not turn
    // a save that reached the authoritative copy into an error. Its folder is not created here.
    try {
        writeFileAtomically(directories.local / kDataStoreFileName, encodeJsonText(store));
    } catch (const std::exception&) {
    }
}

void DataPersistence::saveIgnoringErrors(const DataDirectories& directories,
                                         const DataStore& store) const {
    // Start-up saves only spread a copy that is already in memory; the store is used either way.
    try {
        saveIn(directories, store);
    } catch (const std::exception&) {
    }
}

void DataPersistence::createMarker(const DataDirectories& directories) {
    try {
        createDirectories(directories.active);
    } catch (const std::exception&) {
    }
    const std::filesystem::path marker = directories.active / kEstablishedMarkerName;
    std::error_code error;
    if (std::filesystem::exists(marker, error) || error) {
        return;
    }
    // Exclusive creation leaves a marker made at the same moment by another process untouched.
    if (std::FILE* file = std::fopen(marker.c_str(), "wx")) {
        std::fclose(file);
    }
}

std::optional<WallTime> DataPersistence::storeModificationDate() const {
    std::error_code error;
    const auto time =
        std::filesystem::last_write_time(directories_().active / kDataStoreFileName, error);
    if (error) {
        return std::nullopt;
    }
    return std::chrono::time_point_cast<WallTime::duration>(std::chrono::file_clock::to_sys(time));
}

DataStore DataPersistence::loadOrMigrate() {
    lastMigrationReport_.reset();
    lastMigrationDetail_.reset();

    const DataDirectories directories = directories_();
    std::optional<DataStore> active = readStore(directories.active);
    std::optional<DataStore> local = readStore(directories.local);

    std::optional<DataStore> current;
    if (local && !active) {
        saveIgnoringErrors(directories, *local);
        current = std::move(local);
    } else if (local && active) {
        if (&pickRicher(*active, *local) == &*local) {
            saveIgnoringErrors(directories, *local);
            logger_.log("Recovered richer local DataStore into active directory");
            current = std::move(local);
        } else {
            current = std::move(active);
        }
    } else {
        current = std::move(active);
    }

    if (current && current->isEffectivelyEmpty() && directories.cloudSignedIn) {
        std::optional<DataStore> again = readStore(directories.local);
        if (again && !again->isEffectivelyEmpty()) {
            saveIgnoringErrors(directories, *again);
            logger_.log("Recovered local DataStore into active directory");
            current = std::move(again);
        }
    }

    if (shouldMigrateLegacy(directories, current)) {
        migrateLegacy(directories, current);
    }

    if (!current) {
        return DataStore();
    }
    if (!current->isEffectivelyEmpty()) {
        createMarker(directories);
    }
    return std::move(*current);
}

bool DataPersistence::shouldMigrateLegacy(const DataDirectories& directories,
                                          const std::optional<DataStore>& current) const {
    const std::optional<std::filesystem::path> directory = legacy_->legacyDirectory();
    if (!directory) {
        return false;
    }
    if (legacy_->countLegacyItems(*directory) < 1) {
        return false;
    }
    std::error_code error;
    if (std::filesystem::exists(directories.active / kEstablishedMarkerName, error)) {
        return false;
    }
    if (!current || current->isEffectivelyEmpty()) {
        return true;
    }
    const DataStore legacyStore = legacy_->loadDataStoreWithDetail().store;
    if (current->shortcuts.empty() && !legacyStore.shortcuts.empty()) {
        return true;
    }
    if (current->actions.empty() && !legacyStore.actions.empty()) {
        return !legacyStore.shortcuts.empty();
    }
    return false;
}

void DataPersistence::migrateLegacy(const DataDirectories& directories,
                                    std::optional<DataStore>& current) {
    LegacyMigrationDetail detail = legacy_->loadDataStoreWithDetail();
    if (!detail.store.hasShortcutsOrActions()) {
        return;
    }
    saveIgnoringErrors(directories, detail.store);
    logger_.log("Migrated legacy Orvex data: " + detail.fullSummary());
    const size_t lines = std::min(detail.skipped.size(), kMaximumSkippedLines);
    for (size_t index = 0; index < lines; ++index) {
        const LegacySkippedItem& item = detail.skipped[index];
        SystemLog::write("LegacyMigration",
                         "skipped " + item.category + " '" + item.name + "': " + item.reason);
    }
    current = detail.store;
    lastMigrationReport_ = detail.report;
    lastMigrationDetail_ = std::move(detail);
}

}  // namespace orvex
