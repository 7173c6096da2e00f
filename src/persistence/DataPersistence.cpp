#include "persistence/DataPersistence.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <system_error>
#include <utility>

#include "base/AtomicFile.h"
#include "base/UndecodableFile.h"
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

std::optional<DataStore> DataPersistence::readStore(const std::filesystem::path& directory) const {
    // Whatever cannot be read whole counts as absent: a half-read document must never be taken
    // for the user's data. But a file that exists still holds that data, so it is set aside
    // before anything could write over it.
    const std::filesystem::path file = directory / kDataStoreFileName;
    std::string text;
    try {
        text = readFile(file);
    } catch (const FileError& error) {
        if (error.errorNumber() != ENOENT) {
            protectUndecodable(file);
        }
        return std::nullopt;
    }
    if (text.empty()) {
        return std::nullopt;
    }
    try {
        DataStore store = decodeJsonText<DataStore>(text);
        rememberDecodable(file);
        return store;
    } catch (const std::exception& error) {
        const std::optional<std::filesystem::path> keptAs =
            setAsideUndecodableFile(file, error.what(), kLogComponent);
        note(undecodableFileNotice(file, error.what(), keptAs));
        return std::nullopt;
    }
}

// Checks the file a save is about to replace: one that exists and does not decode is moved
// aside first, and when that is impossible the save is refused.
void DataPersistence::protectUndecodable(const std::filesystem::path& file) const {
    if (const std::optional<FileIdentity> identity = identityOf(file)) {
        std::lock_guard lock(noticesMutex_);
        const auto known = knownDecodable_.find(file);
        if (known != knownDecodable_.end() && known->second == *identity) {
            return;
        }
    }
    std::string reason;
    try {
        const std::string text = readFile(file);
        if (text.empty()) {
            return;
        }
        (void)decodeJsonText<DataStore>(text);
        rememberDecodable(file);
        return;
    } catch (const FileError& error) {
        if (error.errorNumber() == ENOENT) {
            return;
        }
        reason = error.what();
    } catch (const std::exception& error) {
        reason = error.what();
    }
    const std::optional<std::filesystem::path> keptAs =
        setAsideUndecodableFile(file, reason, kLogComponent);
    const std::string notice = undecodableFileNotice(file, reason, keptAs);
    note(notice);
    if (!keptAs) {
        throw UndecodableDocumentError(notice);
    }
}

std::optional<DataPersistence::FileIdentity> DataPersistence::identityOf(
    const std::filesystem::path& file) {
    struct stat status {};
    if (::stat(file.c_str(), &status) != 0) {
        return std::nullopt;
    }
    return FileIdentity{
        .device = static_cast<uint64_t>(status.st_dev),
        .inode = static_cast<uint64_t>(status.st_ino),
        .size = static_cast<int64_t>(status.st_size),
        .modifiedNanoseconds =
            static_cast<int64_t>(status.st_mtim.tv_sec) * 1'000'000'000 + status.st_mtim.tv_nsec,
    };
}

void DataPersistence::rememberDecodable(const std::filesystem::path& file) const {
    const std::optional<FileIdentity> identity = identityOf(file);
    std::lock_guard lock(noticesMutex_);
    if (identity) {
        knownDecodable_[file] = *identity;
    } else {
        knownDecodable_.erase(file);
    }
}

std::optional<DataStore> DataPersistence::load() const {
    const DataDirectories directories = directories_();
    if (directories.cloudConfigured && directories.active == directories.local) {
        // The synced folder is configured but gone (being reset, not mounted yet): the local
        // copy is only this machine's own, possibly older, and must not replace the document.
        return std::nullopt;
    }
    return readStore(directories.active);
}

void DataPersistence::save(const DataStore& store) const {
    saveIn(directories_(), store);
}

DataStore DataPersistence::saveIn(const DataDirectories& directories,
                                  const DataStore& store) const {
    DataStore copy = store;
    const size_t plaintext = migrateSecrets_ ? migrateSecrets_(copy) : 0;
    const bool synced = directories.cloudSignedIn && directories.active != directories.local;
    {
        std::lock_guard lock(noticesMutex_);
        if (plaintext != withheldCredentials_ && plaintext > 0) {
            // Said once per change of the count, not at every save; the value is never named.
            notices_.push_back(
                std::to_string(plaintext) +
                " credential(s) could not be moved into the secret store; they stay in plaintext "
                "in the local " +
                std::string(kDataStoreFileName) + " only");
            SystemLog::write(kLogComponent, notices_.back());
        }
        withheldCredentials_ = plaintext;
    }
    if (plaintext > 0 && synced) {
        // The sync client uploads whatever lands in the synced folder, so a document that still
        // holds a credential goes to the local folder alone until the secret store takes it.
        createPrivateFolder(directories.local);
        protectUndecodable(directories.local / kDataStoreFileName);
        writeFileAtomically(directories.local / kDataStoreFileName, encodeJsonText(copy));
        rememberDecodable(directories.local / kDataStoreFileName);
        throw SyncWithheldError("Saved in the local folder only: " + std::to_string(plaintext) +
                                " credential(s) could not be moved into the secret store, and "
                                "the synced folder must not receive them");
    }
    if (synced) {
        createDirectories(directories.active);
    } else {
        createPrivateFolder(directories.active);
    }
    const std::string text = encodeJsonText(copy);
    protectUndecodable(directories.active / kDataStoreFileName);
    writeFileAtomically(directories.active / kDataStoreFileName, text);
    rememberDecodable(directories.active / kDataStoreFileName);
    // A writer killed mid-save (a crash, a power cut) leaves its temporary copy behind; the
    // next good save sweeps such leftovers once no write could still be using them.
    removeStaleTemporaryFiles(directories.active / kDataStoreFileName, kStaleTemporaryFileAge);
    createMarker(directories);
    if (directories.cloudSignedIn) {
        backupToLocal(directories, copy);
    }
    return copy;
}

void DataPersistence::backupToLocal(const DataDirectories& directories,
                                    const DataStore& store) const {
    // The local copy is a convenience beside the synced one; failing to write it must not turn
    // a save that reached the authoritative copy into an error. Its folder is not created here.
    try {
        std::error_code error;
        if (!std::filesystem::is_directory(directories.local, error)) {
            return;
        }
        protectUndecodable(directories.local / kDataStoreFileName);
        writeFileAtomically(directories.local / kDataStoreFileName, encodeJsonText(store));
        rememberDecodable(directories.local / kDataStoreFileName);
    } catch (const std::exception&) {
    }
}

void DataPersistence::keepLocalCopy(const DataStore& store) const {
    const DataDirectories directories = directories_();
    if (directories.cloudSignedIn && directories.active != directories.local) {
        backupToLocal(directories, store);
    }
}

std::filesystem::path DataPersistence::keepConflictCopy(const DataStore& store) const {
    const DataDirectories directories = directories_();
    createPrivateFolder(directories.local);
    std::filesystem::path file =
        directories.local / ("DataStore.conflict-" + fileNameStamp() + ".json");
    std::error_code error;
    for (int number = 2; std::filesystem::exists(file, error); ++number) {
        file = directories.local /
               ("DataStore.conflict-" + fileNameStamp() + "-" + std::to_string(number) + ".json");
    }
    writeFileAtomically(file, encodeJsonText(store));
    return file;
}

void DataPersistence::note(std::string notice) const {
    std::lock_guard lock(noticesMutex_);
    notices_.push_back(std::move(notice));
}

std::vector<std::string> DataPersistence::takeNotices() const {
    std::lock_guard lock(noticesMutex_);
    return std::exchange(notices_, {});
}

std::optional<DataStore> DataPersistence::saveIgnoringErrors(const DataDirectories& directories,
                                                             const DataStore& store) const {
    // Start-up saves only spread a copy that is already in memory; the store is used either way.
    // What was written comes back, so that the credentials moved on the way are moved once.
    try {
        return saveIn(directories, store);
    } catch (const std::exception&) {
        return std::nullopt;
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
    const int fd = ::open(marker.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0) {
        ::close(fd);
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
        current = saveIgnoringErrors(directories, *local).value_or(std::move(*local));
    } else if (local && active) {
        if (&pickRicher(*active, *local) == &*local) {
            current = saveIgnoringErrors(directories, *local).value_or(std::move(*local));
            logger_.log("Recovered richer local DataStore into active directory");
        } else {
            current = std::move(active);
        }
    } else {
        current = std::move(active);
    }

    if (current && current->isEffectivelyEmpty() && directories.cloudSignedIn) {
        std::optional<DataStore> again = readStore(directories.local);
        if (again && !again->isEffectivelyEmpty()) {
            current = saveIgnoringErrors(directories, *again).value_or(std::move(*again));
            logger_.log("Recovered local DataStore into active directory");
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
    DataStore migrated = saveIgnoringErrors(directories, detail.store).value_or(detail.store);
    logger_.log("Migrated legacy Orvex data: " + detail.fullSummary());
    const size_t lines = std::min(detail.skipped.size(), kMaximumSkippedLines);
    for (size_t index = 0; index < lines; ++index) {
        const LegacySkippedItem& item = detail.skipped[index];
        SystemLog::write("LegacyMigration",
                         "skipped " + item.category + " '" + item.name + "': " + item.reason);
    }
    current = std::move(migrated);
    lastMigrationReport_ = detail.report;
    lastMigrationDetail_ = std::move(detail);
}

}  // namespace orvex
