#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

#include "base/Clock.h"
#include "base/SystemLog.h"
#include "model/DataStore.h"
#include "persistence/DataDirectories.h"
#include "persistence/LegacyDataSource.h"
#include "persistence/LegacyMigrationDetail.h"
#include "persistence/LegacyMigrationReport.h"

namespace orvex {

// Reads and writes the user's whole document as "DataStore.json". At start it decides which
// copy to trust (the active one or the local one), repairs a missing, poorer or empty active
// copy from the local one, and hands over to the legacy migration on the first start of an
// installation that finds the earlier application's data. A file that is missing, unreadable,
// empty or not decodable counts as absent, so it can never win over a copy that can be read.
// Every operation asks its directory provider once, so a synced folder that appears or goes
// away changes where the next load or save goes.
class DataPersistence {
  public:
    // Takes plug-in credentials out of a store before it is written; supplied by the engine.
    using SecretMigration = std::function<void(DataStore&)>;
    // Says where the document lives now; CloudSyncManager supplies one.
    using DirectoryProvider = std::function<DataDirectories()>;

    static constexpr const char* kDataStoreFileName = "DataStore.json";
    static constexpr const char* kEstablishedMarkerName = ".orvexpro-established";
    // Temporary files of an interrupted save are removed by a later save once this old; a save
    // takes well under a second, so an older one belongs to no write still under way.
    static constexpr std::chrono::minutes kStaleTemporaryFileAge{10};

    // Without a legacy source, no legacy data is ever found.
    explicit DataPersistence(DataDirectories directories, SecretMigration migrateSecrets = {},
                             std::shared_ptr<const LegacyDataSource> legacy = {});
    explicit DataPersistence(DirectoryProvider directories, SecretMigration migrateSecrets = {},
                             std::shared_ptr<const LegacyDataSource> legacy = {});

    // 8 per action and launcher, 4 per shortcut, and per shortcut 4 per reference it holds
    // plus 2 when it refers to any action and 2 when it refers to any launcher.
    static int64_t contentScore(const DataStore& store);
    // The store with the higher score; on equal scores `b` when `a` has fewer shortcuts.
    static const DataStore& pickRicher(const DataStore& a, const DataStore& b);

    // The start-up load. Never fails: without any readable copy it returns a new document.
    DataStore loadOrMigrate();
    // The active copy alone, or none when it is absent.
    std::optional<DataStore> load() const;
    // Writes the store atomically into the active directory. Throws the file system's or the
    // encoder's error unchanged; the file is then left as it was.
    void save(const DataStore& store) const;
    // The modification date of the active copy, or none when it cannot be read.
    std::optional<WallTime> storeModificationDate() const;

    std::filesystem::path dataDirectory() const { return directories_().active; }
    std::filesystem::path localDataDirectory() const { return directories_().local; }

    // What the last start-up migration brought in; none until one ran in this process.
    const std::optional<LegacyMigrationReport>& lastMigrationReport() const {
        return lastMigrationReport_;
    }
    const std::optional<LegacyMigrationDetail>& lastMigrationDetail() const {
        return lastMigrationDetail_;
    }
    void setLastMigrationReport(std::optional<LegacyMigrationReport> report) {
        lastMigrationReport_ = std::move(report);
    }
    void setLastMigrationDetail(std::optional<LegacyMigrationDetail> detail) {
        lastMigrationDetail_ = std::move(detail);
    }

  private:
    static std::optional<DataStore> readStore(const std::filesystem::path& directory);
    void saveIn(const DataDirectories& directories, const DataStore& store) const;
    void saveIgnoringErrors(const DataDirectories& directories, const DataStore& store) const;
    static void backupToLocal(const DataDirectories& directories, const DataStore& store);
    static void createMarker(const DataDirectories& directories);
    bool shouldMigrateLegacy(const DataDirectories& directories,
                             const std::optional<DataStore>& current) const;
    void migrateLegacy(const DataDirectories& directories, std::optional<DataStore>& current);

    DirectoryProvider directories_;
    SecretMigration migrateSecrets_;
    std::shared_ptr<const LegacyDataSource> legacy_;
    Logger logger_{"DataPersistence"};
    std::optional<LegacyMigrationReport> lastMigrationReport_{};
    std::optional<LegacyMigrationDetail> lastMigrationDetail_{};
};

}  // namespace orvex
