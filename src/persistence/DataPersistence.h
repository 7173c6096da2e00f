#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/Clock.h"
#include "base/SystemLog.h"
#include "model/DataStore.h"
#include "persistence/DataDirectories.h"
#include "persistence/LegacyDataSource.h"
#include "persistence/LegacyMigrationDetail.h"
#include "persistence/LegacyMigrationReport.h"
#include "persistence/SecretMigration.h"

namespace orvex {

// Reads and writes the user's whole document as "DataStore.json". At start it decides which
// copy to trust (the active one or the local one), repairs a missing, poorer or empty active
// copy from the local one, and hands over to the legacy migration on the first start of an
// installation that finds the earlier application's data. A file that is missing or empty counts
// as absent. One that exists but cannot be read or decoded counts as absent too, but it is
// never written over: its bytes are moved aside under a name that says so (or, when that is
// impossible, saving is refused), and the user is told. Every operation asks its directory
// provider once, so a synced folder that appears or goes away changes where the next load or
// save goes.
//
// Threads: loadOrMigrate() runs on the main loop; the other operations may run on any thread,
// one at a time.
class DataPersistence {
  public:
    using SecretMigration = orvex::SecretMigration;
    // Says where the document lives now; CloudSyncManager supplies one.
    using DirectoryProvider = std::function<DataDirectories()>;

    static constexpr const char* kDataStoreFileName = "DataStore.json";
    static constexpr const char* kEstablishedMarkerName = ".orvexpro-established";
    static constexpr const char* kLogComponent = "DataPersistence";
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
    // The active copy alone, or none when it is absent, and none while a configured synced folder
    // is missing (the local copy is then no other machine's news).
    std::optional<DataStore> load() const;
    // Writes the store atomically into the active directory. Throws the file system's or the
    // encoder's error unchanged; the file is then left as it was. While a synced folder is in
    // use and the secret store refuses a credential, only the local copy is written (the sync
    // client would upload the plaintext) and SyncWithheldError is thrown.
    void save(const DataStore& store) const;
    // Brings the local copy in step with a document accepted from the synced folder, so that
    // the next start does not take the older local copy for the richer one. Only while a synced
    // folder is in use; errors are ignored, as for every local copy.
    void keepLocalCopy(const DataStore& store) const;
    // Keeps a version of the document that lost a conflict in the local folder, where the sync
    // client does not see it, and returns where; throws the file system's error.
    std::filesystem::path keepConflictCopy(const DataStore& store) const;
    // What happened to the user's files that they should be told of (files set aside,
    // credentials kept out of the synced folder), oldest first; each is handed out once.
    std::vector<std::string> takeNotices() const;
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
    std::optional<DataStore> readStore(const std::filesystem::path& directory) const;
    void protectUndecodable(const std::filesystem::path& file) const;
    DataStore saveIn(const DataDirectories& directories, const DataStore& store) const;
    std::optional<DataStore> saveIgnoringErrors(const DataDirectories& directories,
                                                const DataStore& store) const;
    void backupToLocal(const DataDirectories& directories, const DataStore& store) const;
    void note(std::string notice) const;
    // The identity (device, inode, size, modification time) of a file as it is now.
    struct FileIdentity {
        uint64_t device = 0;
        uint64_t inode = 0;
        int64_t size = -1;
        int64_t modifiedNanoseconds = 0;
        bool operator==(const FileIdentity&) const = default;
    };
    static std::optional<FileIdentity> identityOf(const std::filesystem::path& file);
    void rememberDecodable(const std::filesystem::path& file) const;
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
    mutable std::mutex noticesMutex_;
    mutable std::vector<std::string> notices_;
    mutable size_t withheldCredentials_ = 0;
    // Files known to decode as they are now (read or written here), so that a save need not
    // decode the file it replaces again when nothing else has touched it.
    mutable std::map<std::filesystem::path, FileIdentity> knownDecodable_;
};

// A save that reached only the local copy, because the synced copy would have carried
// credentials the secret store did not take.
class SyncWithheldError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// A save refused because the file it would replace does not decode and could not be set aside.
class UndecodableDocumentError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

}  // namespace orvex
