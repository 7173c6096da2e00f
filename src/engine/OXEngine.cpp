/*
 * Wires the engine's parts together and carries them from construction through start to stop. The
 * constructor gives the document and launcher services hooks that call back into the engine;
 * construct() then adds the palettes and runs, which need weak links to an owned engine, loads the
 * document and queues start(). Hotkeys and event sources feed the launcher router, which hands
 * shortcuts to the run service, and results come back as log entries and emitted events. Each
 * published document passes through documentPublished(), which updates hotkeys, palettes,
 * observers and contexts in that order. Log entries and control commands from other threads are
 * posted to the main loop, where the engine's state is changed.
 */
#include "engine/OXEngine.h"

#include <algorithm>
#include <filesystem>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string_view>

#include "base/ThreadQueue.h"
#include "engine/DocumentSecrets.h"
#include "engine/RunRequester.h"
#include "links/URLSchemeSecurity.h"
#include "platform/Accessibility.h"
#include "platform/KeyboardTap.h"
#include "plugins/actions/ActionPluginRegistry.h"
#include "secrets/SecretBackend.h"
#include "triggers/HotkeyManager.h"

namespace orvex {
namespace {

// Guards sharedEngine, which construct() sets, shared() reads and resetShared() clears.
std::mutex sharedMutex;
// Weak, so being the shared engine does not keep an engine alive: once its last owner lets go,
// shared() returns null.
std::weak_ptr<OXEngine> sharedEngine;

}  // namespace

// Members are initialised in the order the header declares them, whatever the order of this list.
// The hooks capture a plain `this`, as the parts holding them are the engine's own members. Those
// that go through palettes_ or runs_ must not be called before construct() has made both, since
// they dereference them unchecked.
OXEngine::OXEngine(RunLoop& loop, Platform platform, Paths paths,
                   OXEngineConfiguration configuration)
    : loop_(loop),
      platform_(std::move(platform)),
      paths_(std::move(paths)),
      configuration_(std::move(configuration)),
      debugLog_(paths_, loop.clock()),
      document_(loop, configuration_.storage, configuration_.secrets,
                DocumentService::Hooks{
                    .published = [this] { documentPublished(); },
                    .reportError =
                        [this](std::string message) {
                            appendLog(kEngineLogName, std::move(message), true);
                        },
                    .debug = [this](const std::string& line) { debug(line); },
                }),
      launchers_(
          loop, platform_.workspace, configuration_.hostBundleIdentifier,
          LauncherRouter::Hooks{
              .document = [this]() -> const DataStore& { return dataStore(); },
              .log = [this](
                         std::string name, std::string message,
                         bool isError) { appendLog(std::move(name), std::move(message), isError); },
              .reportError =
                  [this](std::string message) {
                      appendLog(kEngineLogName, std::move(message), true);
                  },
              .debug = [this](const std::string& line) { debug(line); },
              .hotkeyPolicyChanged = [this] { publishFirstStrokes(); },
              .hotkeysPressOnly =
                  [this] {
                      // Without a keyboard tap there is no reason to give, so the router gets the
                      // same answer as for a keyboard that delivers every key event.
                      return platform_.keyboardTap ? platform_.keyboardTap->pressOnlyReason()
                                                   : std::nullopt;
                  },
              .contextsEvaluated =
                  [this](const std::set<EntityID>& active) {
                      palettes_->queueContextsChange(active);
                  },
              .launcherFired = [this](EntityID launcherID) { palettes_->queueToggle(launcherID); },
              .run = [this](const Shortcut& shortcut,
                            const RunOrigin& origin) { runs_->startRun(shortcut, origin); },
          }),
      hotkeyManager_(HotkeyManager::create(loop, platform_.keyboardTap, platform_.accessibility)),
      pluginRunner_(std::make_shared<PluginRunner>(
          TemplateSources{.pasteboard = platform_.pasteboard, .clock = &loop.clock()})),
      // The handler is the engine's own member and cancels its timers when it goes, so its
      // firings never outlive the engine they call.
      hotkeyHandler_(loop, *hotkeyManager_,
                     [this](EntityID launcherID) { fireShortcutsForLauncher(launcherID); }) {
    debugLog_.setLineObserver(configuration_.onDebugLine);
    debugLog_.setWritesFile(configuration_.debugLogWritesFile);
}

// Members go in reverse order of declaration: runs_ and palettes_ first, then the launcher router
// and the document, so the run service never outlives the document it was given.
OXEngine::~OXEngine() = default;

std::shared_ptr<OXEngine> OXEngine::create(RunLoop& loop, Platform platform, Paths paths,
                                           OXEngineConfiguration configuration) {
    // Two steps, because weak_from_this() yields an empty link until a shared_ptr owns the engine;
    // in the constructor each closure made with it would find no engine.
    std::shared_ptr<OXEngine> engine(
        new OXEngine(loop, std::move(platform), std::move(paths), std::move(configuration)));
    engine->construct();
    return engine;
}

void OXEngine::construct() {
    // The palettes' links back hold the engine weakly, so that a click arriving while the engine
    // goes away runs nothing.
    palettes_ = std::make_unique<PaletteHost>(
        loop_, platform_.panelHost,
        PaletteHost::Links{
            .readDocument = [link = weak_from_this()]() -> std::shared_ptr<const DataStore> {
                auto engine = link.lock();
                // This pointer shares ownership of the engine but points at its document. Nothing
                // is copied, and a palette that holds it keeps the whole engine alive, so it
                // should be held only while reading.
                return engine ? std::shared_ptr<const DataStore>(engine, &engine->dataStore())
                              : nullptr;
            },
            .activeContexts =
                [link = weak_from_this()] {
                    auto engine = link.lock();
                    return engine ? engine->activeContextIDs() : std::set<EntityID>{};
                },
            .runAction =
                [link = weak_from_this()](EntityID actionID) {
                    if (auto engine = link.lock()) {
                        engine->runAction(actionID);
                    }
                },
            .runShortcut =
                [link = weak_from_this()](EntityID shortcutID) {
                    if (auto engine = link.lock()) {
                        engine->runShortcut(shortcutID);
                    }
                },
        });
    runs_ = std::make_unique<RunService>(
        weak_from_this(), loop_, platform_, document_, pluginRunner_, worker(), debugLog_,
        RunService::Hooks{
            .log = [this](
                       std::string name, std::string message,
                       bool isError) { appendLog(std::move(name), std::move(message), isError); },
            .publishLog = [this](LogEntry entry) { publishLogEntry(std::move(entry)); },
            .debug = [this](const std::string& line) { debug(line); },
            .runStarted = [this](const Shortcut& shortcut,
                                 const RunOrigin& origin) { runStarted_.emit(shortcut, origin); },
            .runFinished =
                [this](const Shortcut& shortcut, const ExecutionOutcome& outcome) {
                    runFinished_.emit(shortcut, outcome);
                },
            .shortcutFailed =
                [this](EntityID shortcutID, const std::string& name, const std::string& message,
                       std::string coachPrompt) {
                    // Stored before the event goes out, so that an observer of the failure who
                    // reads pendingCoachPrompt() gets the prompt of this failure and not of the
                    // one before.
                    pendingCoachPrompt_ = std::move(coachPrompt);
                    shortcutFailed_.emit(shortcutID, name, message);
                },
        });
    // Loading waits until the engine is owned: appendLog() posts a weak link to the engine, and an
    // error reported from the constructor would carry an empty one and be dropped.
    document_.loadAtStart();

    {
        std::lock_guard lock(sharedMutex);
        // The latest engine constructed replaces the one before, even if that one still runs.
        sharedEngine = weak_from_this();
    }

    // The control plug-in calls this on the worker that runs the action; the command is carried
    // out on the main loop, where the engine's state lives.
    ActionPluginHost host;
    host.orvexControl = [weak = weak_from_this(), &loop = loop_](
                            const std::string& command,
                            const std::optional<std::string>& shortcutName) {
        // The requester is read here, on the worker, as the closure is made; inside the posted
        // body it would be read on the main loop, away from the action that sent the command. The
        // loop is captured by itself, so posting needs no live engine, but the loop must outlive
        // the plug-ins.
        loop.post([weak, command, shortcutName, requester = RunRequester::current()] {
            if (auto engine = weak.lock()) {
                engine->handleOrvexControl(command, shortcutName, requester);
            }
        });
    };
    for (auto& [name, plugin] : makeActionPlugins(host)) {
        pluginRunner_->registerPlugin(std::move(plugin), std::string(name));
    }

    document_.takeSecretsOut();

    // Posted, so that the host gets the engine back from create() first and can add event sources
    // or set the front application before the start. If the host has already called start(), or
    // dropped the engine, this turn does nothing.
    loop_.post([weak = weak_from_this()] {
        auto engine = weak.lock();
        if (!engine || engine->isRunning()) {
            return;
        }
        // An empty function counts as no older edition. When one is found the engine stays built
        // but stopped, and nothing here tries again: a later start() has to come from the caller.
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
    // shared() has released the mutex by the time it returns, so the call below may itself use
    // shared(); the mutex is not recursive and would otherwise deadlock. The local pointer keeps
    // the engine alive for the call.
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
    // Being static, this uses the process-wide back end, not the one an engine may have been given
    // in its configuration.
    return migrateDocumentSecrets(store, *SecretBackend::shared());
}

size_t OXEngine::plaintextSecretCount(const DataStore& store) {
    return countPlaintextSecrets(store);
}

// Runs on the main loop. isRunning_ turns true only near the end, so a document published by an
// earlier step does not evaluate contexts or report launchers from documentPublished(); this
// method does both itself.
void OXEngine::start() {
    if (isRunning()) {
        return;
    }

    reportKeyboardTapTrouble();
    const bool tapStarted =
        hotkeyManager_->start([weak = weak_from_this()](int64_t keycode, uint64_t flags,
                                                        bool isKeyUp, bool isAutorepeat) {
            auto engine = weak.lock();
            // False when the engine is gone, so the key is not swallowed and reaches the
            // application in front.
            return engine && engine->handleHotkey(keycode, flags, isKeyUp, isAutorepeat);
        });
    // A failed tap does not end the start: event sources, contexts, palettes and startup launchers
    // still come up, and only hotkeys wait for the permission.
    if (!tapStarted) {
        // The hotkey manager polls for the permission by itself when it is missing; the engine
        // tells the user once, and again when the poll succeeds.
        appendLog(kEngineLogName, std::string(HotkeyManager::startFailedMessage), true);
        hotkeyManager_->onRecoveredAfterAccessibilityGrant = [weak = weak_from_this()] {
            if (auto engine = weak.lock()) {
                // Clears itself so that the recovery is logged once; another start() that fails
                // installs it again. The assignment may destroy this closure, so the lines after
                // it use the local `engine` and not the captured `weak`.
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
    // The palettes read the active contexts through their links, so the set is worked out before
    // they open.
    updateActiveContexts();
    palettes_->open();
    launchers_.fireStartupLaunchers();
    // Called for its effect: the executor is made on first use, and this makes sure it exists even
    // when no startup launcher ran a shortcut.
    executor();

    isRunning_ = true;
    appendLog(kEngineLogName, "Started", false);
    launchers_.reportLaunchersThatNeverFire();
}

// Input is cut off first, the keyboard and then the event sources, so that neither starts new work
// while the palettes close and the runs are stopped. The sources stay in the list, and a later
// start() starts them again. There is no guard as in start(): a second call repeats the steps and
// logs "Stopped" again.
void OXEngine::stop() {
    hotkeyManager_->stop();
    for (const auto& source : eventSources_) {
        source->stop();
    }

    hotkeyHandler_.reset();
    // Follows the reset, so that the tap is told what it may swallow from the cleared key state
    // and not from a sequence left half typed.
    publishSwallowableStrokes();
    palettes_->close();
    // A stopped engine runs nothing: a shortcut that repeats until stopped would otherwise go on
    // with every trigger off.
    runs_->stopForEngineStop();

    isRunning_ = false;
    appendLog(kEngineLogName, "Stopped", false);
}

void OXEngine::ensureURLRunToken() {
    // The returned token is not needed here; the call is made so that one exists. The platform
    // must supply a secret store, as the pointer is dereferenced unchecked.
    URLSchemeSecurity::runToken(*platform_.secretStore);
}

void OXEngine::addEventSource(std::shared_ptr<EngineEventSource> source) {
    // Sources start and stop in the order they were added. One added while the engine runs is not
    // started until the next start().
    eventSources_.push_back(std::move(source));
}

Executor& OXEngine::worker() const {
    // The configured worker is not owned: the host must keep it alive as long as the engine uses
    // it.
    return configuration_.worker ? *configuration_.worker : ConcurrentPool::shared();
}

void OXEngine::setDataStore(DataStore store) {
    document_.setDataStore(std::move(store));
}

// The hotkey handler is rebuilt before the first strokes are published, so that both follow the
// same document.
void OXEngine::documentPublished() {
    const DataStore& document = dataStore();
    hotkeyHandler_.rebuild(document.launchers);
    publishFirstStrokes();
    // Already on the main loop: reloads and edits are both made there.
    refreshPalettes();
    if (isRunning()) {
        launchers_.reportLaunchersThatNeverFire();
    }
    // Observers are told before the contexts are evaluated again, so activeContextIDs() read from
    // an observer still gives the set from before this document.
    dataStoreChanged_.emit(document);
    // New or changed contexts hold from now on, with the application already in front: nobody
    // waits for the focus to move before they count.
    if (isRunning()) {
        updateActiveContexts();
    }
}

void OXEngine::refreshPalettes() {
    // Null until construct() has made the host; a document published before then has no palettes
    // to refresh.
    if (palettes_) {
        palettes_->refresh(dataStore(), activeContextIDs());
    }
}

Subscription OXEngine::observeDataStore(std::function<void(const DataStore&)> observer) {
    return dataStoreChanged_.subscribe(std::move(observer));
}

Subscription OXEngine::observeShortcutErrors(
    std::function<void(EntityID, const std::string&, const std::string&)> observer) {
    return shortcutFailed_.subscribe(std::move(observer));
}

Subscription OXEngine::observeLogEntries(std::function<void(const LogEntry&)> observer) {
    return logEntryAppended_.subscribe(std::move(observer));
}

Subscription OXEngine::observeRunsStarted(
    std::function<void(const Shortcut&, const RunOrigin&)> observer) {
    return runStarted_.subscribe(std::move(observer));
}

Subscription OXEngine::observeRunsFinished(
    std::function<void(const Shortcut&, const ExecutionOutcome&)> observer) {
    return runFinished_.subscribe(std::move(observer));
}

Subscription OXEngine::observeWillChange(std::function<void()> observer) {
    return document_.observeWillChange(std::move(observer));
}

Subscription OXEngine::observePersistFailures(std::function<void(const std::exception&)> observer) {
    return document_.observePersistFailures(std::move(observer));
}

DocumentReload OXEngine::reloadFromDisk() {
    return document_.reloadFromDisk();
}

void OXEngine::adoptSyncedFolder() {
    document_.adoptSyncedFolder();
}

void OXEngine::save() {
    document_.save();
}

void OXEngine::persistChanges() {
    document_.persistChanges();
}

void OXEngine::schedulePersistChanges() {
    document_.schedulePersistChanges();
}

void OXEngine::noteDataStoreEdited() {
    document_.noteEdited();
}

void OXEngine::commitPendingEditsAndPersist() {
    document_.commitPendingEditsAndPersist();
}

void OXEngine::debug(const std::string& line) const {
    debugLog_.write(line);
}

void OXEngine::appendLog(std::string shortcutName, std::string message, bool isError) {
    // Dated before the hop: an entry made at 10:00:00 and published two seconds later still says
    // 10:00:00. If the engine is gone by the time the posted turn runs, the entry is dropped, as
    // happens to "Stopped" when the host lets go right after stop().
    LogEntry entry = LogEntry::make(std::move(shortcutName), std::move(message), isError,
                                    loop_.clock().wallNow());
    loop_.post([weak = weak_from_this(), entry = std::move(entry)]() mutable {
        if (auto engine = weak.lock()) {
            engine->publishLogEntry(std::move(entry));
        }
    });
}

// Main loop only. The entry is in the log before observers hear of it, so they can find it in
// executionLog(). The run service's hook calls this directly, so its entry can land ahead of one
// that appendLog() queued earlier but whose turn has not come.
void OXEngine::publishLogEntry(LogEntry entry) {
    executionLog_.append(entry);
    logEntryAppended_.emit(entry);
}

}  // namespace orvex
