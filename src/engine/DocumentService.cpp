#include "engine/DocumentService.h"

#include <filesystem>
#include <set>
#include <stdexcept>

#include "base/SystemLog.h"
#include "engine/DocumentSecrets.h"
#include "persistence/DataPersistence.h"
#include "plugins/CredentialFields.h"
#include "secrets/SecretBackend.h"

namespace orvex {
namespace {

constexpr std::string_view kChangedElsewhere =
    "The stored document was changed elsewhere while edits here were unsaved";

}  // namespace

DocumentService::DocumentService(RunLoop& loop, DocumentStorage storage,
                                 std::shared_ptr<SecretBackend> secrets, Hooks hooks)
    : loop_(loop),
      storage_(std::move(storage)),
      secrets_(std::move(secrets)),
      hooks_(std::move(hooks)),
      lastLocalEditTime_(loop.clock().wallNow()) {}

DocumentService::~DocumentService() {
    if (persistWorkItem_) {
        persistWorkItem_->cancel();
    }
}

SecretBackend& DocumentService::secrets() const {
    return secrets_ ? *secrets_ : *SecretBackend::shared();
}

void DocumentService::loadAtStart() {
    DataStore loaded = storage_.loadAtStart ? storage_.loadAtStart() : DataStore{};
    lastPersisted_ = loaded;
    loaded.ensureMainMenu();
    publish(std::move(loaded));
}

void DocumentService::takeSecretsOut() {
    if (migrateDocumentSecrets(current_, secrets())) {
        snapshot_.reset();
        hasUnsavedEdits_ = true;
        if (storage_.save) {
            try {
                storage_.save(current_);
            } catch (const std::exception&) {
                // The credentials are safe in the secret store already; the next save writes
                // the markers, so a failure here loses nothing.
            }
        }
        hooks_.debug("Migrated action credentials from DataStore.json into the secret store");
    }
    reportStorageNotices();
}

std::shared_ptr<const DataStore> DocumentService::snapshot() const {
    if (!snapshot_) {
        snapshot_ = std::make_shared<const DataStore>(current_);
    }
    return snapshot_;
}

void DocumentService::publish(DataStore store) {
    current_ = std::move(store);
    snapshot_.reset();
    hooks_.published();
}

void DocumentService::setDataStore(DataStore store) {
    hasUnsavedEdits_ = true;
    publish(std::move(store));
}

DocumentReload DocumentService::reloadFromDisk() {
    using Result = DocumentReload::Result;
    if (!storage_.load) {
        return {Result::nothingStored};
    }
    // Read, decide and publish in this one turn of the main loop: an edit cannot land between
    // the read and the publish, so neither side's version can replace the other unseen.
    std::optional<DataStore> loaded = storage_.load();
    std::vector<std::string> notices = reportStorageNotices();
    if (!loaded) {
        // Nothing there, or a file the storage had to set aside.
        return {notices.empty() ? Result::nothingStored : Result::unreadable, std::move(notices)};
    }
    if (lastPersisted_ && *loaded == *lastPersisted_) {
        // This engine's own last save (or load) coming back from the watch.
        return {Result::unchanged, std::move(notices)};
    }
    if (hasUnsavedEdits_) {
        hooks_.debug("reloadFromDisk: skipped — in-memory edits are newer than disk");
        if (keepConflictCopy(*loaded, kChangedElsewhere)) {
            // Kept; the edits here now go over it at once, so both versions exist on disk.
            lastPersisted_ = std::move(loaded);
            persistChanges();
        }
        return {Result::keptUnsavedEdits, std::move(notices)};
    }
    adoptStoredDocument(std::move(*loaded));
    return {Result::adopted, std::move(notices)};
}

void DocumentService::adoptSyncedFolder() {
    if (!storage_.load) {
        return;
    }
    std::optional<DataStore> synced = storage_.load();
    reportStorageNotices();
    if (synced && ((lastPersisted_ && *synced == *lastPersisted_) || *synced == current_)) {
        lastPersisted_ = std::move(synced);
        return;
    }
    if (!synced) {
        // An empty folder: this document goes there, its credentials moved out on the way.
        hasUnsavedEdits_ = true;
        persistChanges();
        return;
    }
    DataStore mine = current_;
    constexpr std::string_view why =
        "The synced folder appeared holding another version of the document";
    if (&DataPersistence::pickRicher(*synced, mine) == &mine) {
        if (keepConflictCopy(*synced, why)) {
            lastPersisted_ = std::move(synced);
            hasUnsavedEdits_ = true;
            persistChanges();
        }
        return;
    }
    if (keepConflictCopy(mine, why)) {
        adoptStoredDocument(std::move(*synced));
    }
}

void DocumentService::adoptStoredDocument(DataStore stored) {
    if (storage_.keepLocalCopy) {
        storage_.keepLocalCopy(stored);
    }
    lastPersisted_ = stored;
    // Whatever was edited here before has been kept aside by the caller; the document is the
    // stored one now.
    hasUnsavedEdits_ = false;
    stored.ensureMainMenu();
    publish(std::move(stored));
}

bool DocumentService::keepConflictCopy(const DataStore& other, std::string_view why) {
    if (!storage_.keepConflictCopy) {
        return false;
    }
    try {
        const std::filesystem::path kept = storage_.keepConflictCopy(other);
        hooks_.reportError(std::string(why) + "; the version that gave way is kept as " +
                           kept.string());
        return true;
    } catch (const std::exception& error) {
        hooks_.reportError(
            std::string("A conflicting version of the stored document could not be kept: ") +
            error.what());
        return false;
    }
}

std::vector<std::string> DocumentService::reportStorageNotices() {
    if (!storage_.takeNotices) {
        return {};
    }
    std::vector<std::string> notices = storage_.takeNotices();
    for (const std::string& notice : notices) {
        hooks_.reportError(notice);
    }
    return notices;
}

void DocumentService::save() {
    DataStore copy = current_;
    if (migrateDocumentSecrets(copy, secrets())) {
        current_ = copy;
        snapshot_.reset();
    }
    if (!storage_.save) {
        return;
    }
    // A version stored elsewhere since the last load or save, and not yet seen here (its
    // change notice may still be on its way), would be overwritten unseen: it is kept first.
    if (storage_.load && lastPersisted_) {
        std::optional<DataStore> onDisk = storage_.load();
        if (onDisk && *onDisk != *lastPersisted_) {
            if (!hasUnsavedEdits_) {
                // Nothing here to write: the other version is simply the newer document.
                adoptStoredDocument(std::move(*onDisk));
                return;
            }
            if (*onDisk != copy && !keepConflictCopy(*onDisk, kChangedElsewhere)) {
                throw std::runtime_error(
                    "The stored document was changed elsewhere and that version could not be "
                    "kept, so it is not written over");
            }
        }
    }
    try {
        storage_.save(copy);
    } catch (...) {
        reportStorageNotices();
        throw;
    }
    reportStorageNotices();
    // Credentials replaced or removed since the last save are no longer named by the document,
    // so their secret-store accounts would only pile up.
    if (lastPersisted_) {
        const std::set<std::string> kept = credentialAccounts(copy.actions);
        for (const std::string& account : credentialAccounts(lastPersisted_->actions)) {
            if (!kept.contains(account)) {
                secrets().remove(account);
            }
        }
    }
    lastPersisted_ = std::move(copy);
    hasUnsavedEdits_ = false;
    lastLocalEditTime_ = loop_.clock().wallNow();
}

void DocumentService::persistChanges() {
    try {
        save();
    } catch (const std::exception& error) {
        SystemLog::write("OXEngine", std::string("Failed to persist changes: ") + error.what());
        hooks_.reportError(std::string("Failed to persist changes: ") + error.what());
        persistFailed_.emit(error);
    }
}

void DocumentService::schedulePersistChanges() {
    hasUnsavedEdits_ = true;
    if (persistWorkItem_) {
        persistWorkItem_->cancel();
    }
    // The timer goes with the service, so it never fires into a service that is gone.
    persistWorkItem_ = loop_.asyncAfter(persistDebounce, [this] {
        persistWorkItem_.reset();
        persistChanges();
    });
}

void DocumentService::noteEdited() {
    hasUnsavedEdits_ = true;
    lastLocalEditTime_ = loop_.clock().wallNow();
    willChange_.emit();
    persistChanges();
}

void DocumentService::commitPendingEditsAndPersist() {
    // The host's views commit what they hold when told that the document will change, so there
    // is no window to end editing in here.
    loop_.sync([this] {
        willChange_.emit();
        persistChanges();
    });
}

Subscription DocumentService::observeWillChange(std::function<void()> observer) {
    return willChange_.subscribe(std::move(observer));
}

Subscription DocumentService::observePersistFailures(
    std::function<void(const std::exception& error)> observer) {
    return persistFailed_.subscribe(std::move(observer));
}

}  // namespace orvex
