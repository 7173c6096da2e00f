#pragma once

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/Clock.h"
#include "base/RunLoop.h"
#include "engine/DocumentReload.h"
#include "engine/DocumentStorage.h"
#include "model/DataStore.h"
#include "platform/EventChannel.h"

namespace orvex {

class SecretBackend;

// The engine's document: the one published copy and its way to and from the stored file. It
// publishes edits and reloads, saves a burst of edits once, takes in versions changed elsewhere
// and keeps the version that gives way as a conflict copy, so that neither side's work is lost.
//
// Threads: the main loop's, like the engine that owns it; commitPendingEditsAndPersist() may be
// called from any thread. The debounced save is cancelled when the service goes.
class DocumentService {
  public:
    // A burst of edits is saved once, this long after the last of them.
    static constexpr Duration persistDebounce = std::chrono::milliseconds(400);

    // What the engine around the service does for it. Each is called on the main loop, from
    // inside the service's own calls.
    struct Hooks {
        // The document has just become `current()`: everything that follows it is brought in step.
        std::function<void()> published;
        // Tells the user, in the activity log, what went wrong with their files.
        std::function<void(std::string message)> reportError;
        std::function<void(const std::string& line)> debug;
    };

    // `secrets` receives the credentials taken out of the document; absent, the process-wide
    // back end does, as it is at each save.
    DocumentService(RunLoop& loop, DocumentStorage storage, std::shared_ptr<SecretBackend> secrets,
                    Hooks hooks);
    ~DocumentService();
    DocumentService(const DocumentService&) = delete;
    DocumentService& operator=(const DocumentService&) = delete;

    // Reads the document the engine starts with, gives it a main menu and publishes it.
    void loadAtStart();
    // Moves the document's plaintext credentials into the secret store, saving the markers at
    // once, and tells the user what the storage reported while the engine was built.
    void takeSecretsOut();

    const DataStore& current() const { return current_; }
    // The document as it is now, shared read-only with the runs that start before it changes,
    // so that a run in a large document costs no copy of it.
    std::shared_ptr<const DataStore> snapshot() const;
    WallTime lastLocalEditTime() const { return lastLocalEditTime_; }

    // See OXEngine, which forwards each of these.
    void setDataStore(DataStore store);
    DocumentReload reloadFromDisk();
    void adoptSyncedFolder();
    void save();
    void persistChanges();
    void schedulePersistChanges();
    void noteEdited();
    void commitPendingEditsAndPersist();

    // Told before the document is saved after an edit, so that views commit what they hold.
    [[nodiscard]] Subscription observeWillChange(std::function<void()> observer);
    // Told of every failed save.
    [[nodiscard]] Subscription observePersistFailures(
        std::function<void(const std::exception& error)> observer);

  private:
    void publish(DataStore store);
    std::vector<std::string> reportStorageNotices();
    // Keeps `other` as a conflict copy and says so, and why; false when it could not be kept.
    bool keepConflictCopy(const DataStore& other, std::string_view why);
    // Makes a version read from the stored file the document, and the last one persisted.
    void adoptStoredDocument(DataStore stored);
    SecretBackend& secrets() const;

    RunLoop& loop_;
    DocumentStorage storage_;
    std::shared_ptr<SecretBackend> secrets_;
    Hooks hooks_;

    DataStore current_{};
    // A copy of current_ made on first use; every write of current_ drops it.
    mutable std::shared_ptr<const DataStore> snapshot_{};
    WallTime lastLocalEditTime_{};
    // The document as last read from or written to the stored file: what "changed elsewhere"
    // is measured against. Clocks of different machines are never compared.
    std::optional<DataStore> lastPersisted_{};
    bool hasUnsavedEdits_ = false;
    std::optional<TimerHandle> persistWorkItem_{};
    EventChannel<> willChange_{};
    EventChannel<std::exception> persistFailed_{};
};

}  // namespace orvex
