#include "engine/OXEngine.h"

#include <algorithm>
#include <filesystem>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string_view>

#include "base/SystemLog.h"
#include "base/ThreadQueue.h"
#include "engine/DocumentSecrets.h"
#include "engine/RunRequester.h"
#include "engine/URLSchemeSecurity.h"
#include "persistence/DataPersistence.h"
#include "platform/Accessibility.h"
#include "platform/KeyboardTap.h"
#include "plugins/CredentialFields.h"
#include "plugins/SecretBackend.h"
#include "plugins/actions/ActionPluginRegistry.h"
#include "triggers/HotkeyManager.h"
#include "triggers/PaletteManager.h"
#include "triggers/TriggerRuntime.h"

namespace orvex {
namespace {

std::mutex sharedMutex;
std::weak_ptr<OXEngine> sharedEngine;

}  // namespace

std::function<void(const std::exception& error)> OXEngine::onPersistFailure;

OXEngine::OXEngine(RunLoop& loop, Platform platform, Paths paths,
                   OXEngineConfiguration configuration)
    : loop_(loop),
      platform_(std::move(platform)),
      paths_(std::move(paths)),
      configuration_(std::move(configuration)),
      debugLog_(paths_, loop.clock()),
      hotkeyManager_(HotkeyManager::create(loop, platform_.keyboardTap, platform_.accessibility)),
      pluginRunner_(std::make_shared<PluginRunner>(
          TemplateSources{.pasteboard = platform_.pasteboard, .clock = &loop.clock()})),
      // The handler is the engine's own member and cancels its timers when it goes, so its
      // firings never outlive the engine they call.
      hotkeyHandler_(loop, *hotkeyManager_,
                     [this](EntityID launcherID) { fireShortcutsForLauncher(launcherID); }),
      lastLocalEditTime_(loop.clock().wallNow()) {
    debugLog_.setLineObserver(configuration_.onDebugLine);
    debugLog_.setWritesFile(configuration_.debugLogWritesFile);
}

OXEngine::~OXEngine() = default;

std::shared_ptr<OXEngine> OXEngine::create(RunLoop& loop, Platform platform, Paths paths,
                                           OXEngineConfiguration configuration) {
    std::shared_ptr<OXEngine> engine(
        new OXEngine(loop, std::move(platform), std::move(paths), std::move(configuration)));
    engine->construct();
    return engine;
}

void OXEngine::construct() {
    DataStore loaded =
        configuration_.storage.loadAtStart ? configuration_.storage.loadAtStart() : DataStore{};
    lastPersisted_ = loaded;
    loaded.ensureMainMenu();
    publishDataStore(std::move(loaded));

    {
        std::lock_guard lock(sharedMutex);
        sharedEngine = weak_from_this();
    }

    // The control plug-in calls this on the worker that runs the action; the command is carried
    // out on the main loop, where the engine's state lives.
    ActionPluginHost host;
    host.orvexControl = [weak = weak_from_this(), &loop = loop_](
                            const std::string& command,
                            const std::optional<std::string>& shortcutName) {
        loop.post([weak, command, shortcutName, requester = RunRequester::current()] {
            if (auto engine = weak.lock()) {
                engine->handleOrvexControl(command, shortcutName, requester);
            }
        });
    };
    for (auto& [name, plugin] : makeActionPlugins(host)) {
        pluginRunner_->registerPlugin(std::move(plugin), std::string(name));
    }

    if (migrateDocumentSecrets(dataStore_, secrets())) {
        documentSnapshot_.reset();
        hasUnsavedEdits_ = true;
        if (configuration_.storage.save) {
            try {
                configuration_.storage.save(dataStore_);
            } catch (const std::exception&) {
                // The credentials are safe in the keychain already; the next save writes the
                // markers, so a failure here loses nothing.
            }
        }
        debug("Migrated action credentials from DataStore.json into the secret store");
    }
    reportStorageNotices();

    loop_.post([weak = weak_from_this()] {
        auto engine = weak.lock();
        if (!engine || engine->isRunning()) {
            return;
        }
        if (engine->configuration_.isLegacyAppRunning &&
            engine->configuration_.isLegacyAppRunning()) {
            if (engine->configuration_.showLegacyConflictAlert) {
                engine->configuration_.showLegacyConflictAlert();
            }
            return;
        }
        engine->start();
    });
}

std::shared_ptr<OXEngine> OXEngine::shared() {
    std::lock_guard lock(sharedMutex);
    return sharedEngine.lock();
}

void OXEngine::resetShared() {
    std::lock_guard lock(sharedMutex);
    sharedEngine.reset();
}

void OXEngine::persistSharedStore() {
    if (auto engine = shared()) {
        engine->persistChanges();
    }
}

void OXEngine::commitSharedStore() {
    if (auto engine = shared()) {
        engine->commitPendingEditsAndPersist();
    }
}

void OXEngine::noteSharedStoreEdited() {
    if (auto engine = shared()) {
        engine->noteDataStoreEdited();
    }
}

bool OXEngine::migrateSecretsToKeychain(DataStore& store) {
    return migrateDocumentSecrets(store, *SecretBackend::shared());
}

size_t OXEngine::plaintextSecretCount(const DataStore& store) {
    return countPlaintextSecrets(store);
}

void OXEngine::start() {
    if (isRunning()) {
        return;
    }

    reportKeyboardTapTrouble();
    const bool tapStarted =
        hotkeyManager_->start([weak = weak_from_this()](int64_t keycode, uint64_t flags,
                                                        bool isKeyUp, bool isAutorepeat) {
            auto engine = weak.lock();
            return engine && engine->handleHotkey(keycode, flags, isKeyUp, isAutorepeat);
        });
    if (!tapStarted) {
        // The hotkey manager polls for the permission by itself when it is missing; the engine
        // tells the user once, and again when the poll succeeds.
        appendLog(kEngineLogName, std::string(HotkeyManager::startFailedMessage), true);
        hotkeyManager_->onRecoveredAfterAccessibilityGrant = [weak = weak_from_this()] {
            if (auto engine = weak.lock()) {
                engine->hotkeyManager_->onRecoveredAfterAccessibilityGrant = nullptr;
                engine->appendLog(kEngineLogName,
                                  std::string(HotkeyManager::accessibilityGrantedMessage), false);
                engine->debug(std::string(HotkeyManager::recoveredDebugLine));
            }
        };
    }

    // The process and system monitors, the date scheduler, the link handler and the channel
    // manager attach as event sources; they start here, before the contexts are evaluated.
    for (const auto& source : eventSources_) {
        source->start(*this);
    }

    ensureURLRunToken();
    updateActiveContexts();
    createPaletteManager();
    fireStartupLaunchers();
    executor();

    isRunning_ = true;
    appendLog(kEngineLogName, "Started", false);
    reportLaunchersThatNeverFire();
}

void OXEngine::reportLaunchersThatNeverFire() {
    for (const Launcher& launcher : dataStore_.launchers) {
        const auto reason = TriggerRuntime::unavailableReason(launcher.trigger);
        if (reason && launchersReportedNeverFiring_.insert(launcher.id).second) {
            appendLog(
                kEngineLogName,
                "The launcher “" + launcher.name + "” can never fire on this system: " + *reason,
                true);
        }
    }
}

void OXEngine::stop() {
    hotkeyManager_->stop();
    for (const auto& source : eventSources_) {
        source->stop();
    }

    hotkeyHandler_.reset();
    publishSwallowableStrokes();
    dropPaletteManager();
    // A stopped engine runs nothing: a shortcut that repeats until stopped would otherwise go on
    // with every trigger off.
    if (executor_) {
        executor_->forceStop();
    }
    stopPendingRunRequests(std::nullopt);

    isRunning_ = false;
    appendLog(kEngineLogName, "Stopped", false);
}

void OXEngine::ensureURLRunToken() {
    URLSchemeSecurity::runToken(*platform_.secretStore);
}

void OXEngine::addEventSource(std::shared_ptr<EngineEventSource> source) {
    eventSources_.push_back(std::move(source));
}

const std::shared_ptr<ShortcutExecutor>& OXEngine::executor() {
    if (!executor_) {
        executor_ = ShortcutExecutor::create(pluginRunner_, platform_, loop_, worker());
        // The executor wants its callbacks before its first run, so they are installed as it
        // is made rather than at the next start.
        installExecutorCallbacks(*executor_);
    }
    return executor_;
}

Executor& OXEngine::worker() const {
    return configuration_.worker ? *configuration_.worker : ConcurrentPool::shared();
}

SecretBackend& OXEngine::secrets() const {
    return configuration_.secrets ? *configuration_.secrets : *SecretBackend::shared();
}

void OXEngine::setDataStore(DataStore store) {
    hasUnsavedEdits_ = true;
    publishDataStore(std::move(store));
}

void OXEngine::publishDataStore(DataStore store) {
    dataStore_ = std::move(store);
    documentSnapshot_.reset();
    hotkeyHandler_.rebuild(dataStore_.launchers);
    publishFirstStrokes();
    // Already on the main loop: reloads and edits are both made there.
    refreshPalettes();
    if (isRunning()) {
        reportLaunchersThatNeverFire();
    }
    dataStoreChanged_.emit(dataStore_);
    // New or changed contexts hold from now on, with the application already in front: nobody
    // waits for the focus to move before they count.
    if (isRunning()) {
        updateActiveContexts();
    }
}

std::shared_ptr<const DataStore> OXEngine::documentSnapshot() const {
    if (!documentSnapshot_) {
        documentSnapshot_ = std::make_shared<const DataStore>(dataStore_);
    }
    return documentSnapshot_;
}

Subscription OXEngine::observeDataStore(std::function<void(const DataStore&)> observer) {
    return dataStoreChanged_.subscribe(std::move(observer));
}

DocumentReload OXEngine::reloadFromDisk() {
    using Result = DocumentReload::Result;
    if (!configuration_.storage.load) {
        return {Result::nothingStored};
    }
    // Read, decide and publish in this one turn of the main loop: an edit cannot land between
    // the read and the publish, so neither side's version can replace the other unseen.
    std::optional<DataStore> loaded = configuration_.storage.load();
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
        debug("reloadFromDisk: skipped — in-memory edits are newer than disk");
        if (keepConflictCopy(
                *loaded,
                "The stored document was changed elsewhere while edits here were unsaved")) {
            // Kept; the edits here now go over it at once, so both versions exist on disk.
            lastPersisted_ = std::move(loaded);
            persistChanges();
        }
        return {Result::keptUnsavedEdits, std::move(notices)};
    }
    adoptStoredDocument(std::move(*loaded));
    return {Result::adopted, std::move(notices)};
}

void OXEngine::adoptSyncedFolder() {
    if (!configuration_.storage.load) {
        return;
    }
    std::optional<DataStore> synced = configuration_.storage.load();
    reportStorageNotices();
    if (synced && ((lastPersisted_ && *synced == *lastPersisted_) || *synced == dataStore_)) {
        lastPersisted_ = std::move(synced);
        return;
    }
    if (!synced) {
        // An empty folder: this document goes there, its credentials moved out on the way.
        hasUnsavedEdits_ = true;
        persistChanges();
        return;
    }
    DataStore mine = dataStore_;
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

void OXEngine::adoptStoredDocument(DataStore stored) {
    if (configuration_.storage.keepLocalCopy) {
        configuration_.storage.keepLocalCopy(stored);
    }
    lastPersisted_ = stored;
    // Whatever was edited here before has been kept aside by the caller; the document is the
    // stored one now.
    hasUnsavedEdits_ = false;
    stored.ensureMainMenu();
    publishDataStore(std::move(stored));
}

bool OXEngine::keepConflictCopy(const DataStore& other, std::string_view why) {
    if (!configuration_.storage.keepConflictCopy) {
        return false;
    }
    try {
        const std::filesystem::path kept = configuration_.storage.keepConflictCopy(other);
        appendLog(kEngineLogName,
                  std::string(why) + "; the version that gave way is kept as " + kept.string(),
                  true);
        return true;
    } catch (const std::exception& error) {
        appendLog(kEngineLogName,
                  std::string("A conflicting version of the stored document could not be kept: ") +
                      error.what(),
                  true);
        return false;
    }
}

std::vector<std::string> OXEngine::reportStorageNotices() {
    if (!configuration_.storage.takeNotices) {
        return {};
    }
    std::vector<std::string> notices = configuration_.storage.takeNotices();
    for (const std::string& notice : notices) {
        appendLog(kEngineLogName, notice, true);
    }
    return notices;
}

void OXEngine::save() {
    DataStore copy = dataStore_;
    if (migrateDocumentSecrets(copy, secrets())) {
        dataStore_ = copy;
        documentSnapshot_.reset();
    }
    if (!configuration_.storage.save) {
        return;
    }
    // A version stored elsewhere since the last load or save, and not yet seen here (its
    // change notice may still be on its way), would be overwritten unseen: it is kept first.
    if (configuration_.storage.load && lastPersisted_) {
        std::optional<DataStore> onDisk = configuration_.storage.load();
        if (onDisk && *onDisk != *lastPersisted_) {
            if (!hasUnsavedEdits_) {
                // Nothing here to write: the other version is simply the newer document.
                adoptStoredDocument(std::move(*onDisk));
                return;
            }
            if (*onDisk != copy &&
                !keepConflictCopy(*onDisk,
                                  "The stored document was changed elsewhere while "
                                  "edits here were unsaved")) {
                throw std::runtime_error(
                    "The stored document was changed elsewhere and that version could not be "
                    "kept, so it is not written over");
            }
        }
    }
    try {
        configuration_.storage.save(copy);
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

void OXEngine::persistChanges() {
    try {
        save();
    } catch (const std::exception& error) {
        SystemLog::write("OXEngine", std::string("Failed to persist changes: ") + error.what());
        appendLog(kEngineLogName, std::string("Failed to persist changes: ") + error.what(), true);
        if (onPersistFailure) {
            onPersistFailure(error);
        }
    }
}

void OXEngine::schedulePersistChanges() {
    hasUnsavedEdits_ = true;
    if (persistWorkItem_) {
        persistWorkItem_->cancel();
    }
    persistWorkItem_ = loop_.asyncAfter(persistDebounce, [weak = weak_from_this()] {
        if (auto engine = weak.lock()) {
            engine->persistWorkItem_.reset();
            engine->persistChanges();
        }
    });
}

void OXEngine::noteDataStoreEdited() {
    hasUnsavedEdits_ = true;
    lastLocalEditTime_ = loop_.clock().wallNow();
    if (onWillChange) {
        onWillChange();
    }
    persistChanges();
}

void OXEngine::commitPendingEditsAndPersist() {
    // The host's views commit what they hold when told that the document will change, so there
    // is no window to end editing in here.
    loop_.sync([this] {
        if (onWillChange) {
            onWillChange();
        }
        persistChanges();
    });
}

void OXEngine::debug(const std::string& line) const {
    debugLog_.write(line);
}

void OXEngine::appendLog(std::string shortcutName, std::string message, bool isError) {
    LogEntry entry = LogEntry::make(std::move(shortcutName), std::move(message), isError,
                                    loop_.clock().wallNow());
    loop_.post([weak = weak_from_this(), entry = std::move(entry)]() mutable {
        if (auto engine = weak.lock()) {
            engine->publishLogEntry(std::move(entry));
        }
    });
}

void OXEngine::publishLogEntry(LogEntry entry) {
    executionLog_.append(entry);
    if (onLogEntryAppended) {
        onLogEntryAppended(entry);
    }
}

void OXEngine::noteRecentApp(const std::optional<std::string>& bundleID) {
    if (!bundleID || bundleID->empty() || *bundleID == configuration_.hostBundleIdentifier) {
        return;
    }
    loop_.post([weak = weak_from_this(), id = *bundleID] {
        auto engine = weak.lock();
        if (!engine) {
            return;
        }
        auto& recent = engine->recentAppBundleIDs_;
        std::erase(recent, id);
        recent.insert(recent.begin(), id);
        if (recent.size() > maxRecentApps) {
            recent.resize(maxRecentApps);
        }
    });
}

}  // namespace orvex
