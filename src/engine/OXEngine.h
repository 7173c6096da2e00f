#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/Clock.h"
#include "base/Executor.h"
#include "base/Paths.h"
#include "base/RunLoop.h"
#include "engine/ActivityLog.h"
#include "engine/DebugLog.h"
#include "engine/DocumentReload.h"
#include "engine/DocumentService.h"
#include "engine/DocumentStorage.h"
#include "engine/EngineEventSource.h"
#include "engine/ExecutionOutcome.h"
#include "engine/LauncherRouter.h"
#include "engine/PaletteHost.h"
#include "engine/PluginRunner.h"
#include "engine/RunOrigin.h"
#include "engine/RunService.h"
#include "engine/ShortcutExecutor.h"
#include "engine/ShortcutRunHistory.h"
#include "model/DataStore.h"
#include "model/EntityID.h"
#include "model/TriggerType.h"
#include "platform/EventChannel.h"
#include "platform/Platform.h"
#include "plugins/PluginResult.h"
#include "triggers/AppInfo.h"
#include "triggers/ContextHotkeyPolicy.h"
#include "triggers/HotkeyHandler.h"
#include "triggers/SystemEvent.h"

namespace orvex {

class HotkeyManager;
class PaletteManager;
class SecretBackend;

// What the host decides about one engine beyond the loop, the desktop and the folders.
struct OXEngineConfiguration {
    DocumentStorage storage{};
    // Where shortcut runs and delayed run requests go; the host's concurrent pool. Tests hand in
    // the main loop, so that a whole run happens on the test's thread. Absent: a pool shared by
    // the engines of a process that hands in none (tests and benchmarks).
    Executor* worker = nullptr;
    // Where the document's credentials go as they are taken out of it. Absent: the process-wide
    // back end that the action plug-ins read theirs from.
    std::shared_ptr<SecretBackend> secrets{};
    // True while the older edition of the application runs; the engine then stays stopped after
    // construction. Absent: the older edition is never found.
    std::function<bool()> isLegacyAppRunning{};
    // Tells the user why the engine did not start itself.
    std::function<void()> showLegacyConflictAlert{};
    // The host application's own bundle identifier, which never counts as a recent application.
    std::string hostBundleIdentifier{};
    // Sees every line of the engine's debug log as it is written (see DebugLog::setLineObserver).
    DebugLog::LineObserver onDebugLine{};
    // False keeps the debug log off the disk: its lines reach onDebugLine only.
    bool debugLogWritesFile = true;
};

// The object that makes the user's document live, and the one name the rest of the system knows:
// a façade over parts with one job each (DocumentService, LauncherRouter, RunService, PaletteHost)
// that carries out control commands, keeps the activity log and tells its subscribers.
//
// Threads: the engine belongs to the main loop. Create it, call it and destroy it there; its
// published state (running flag, document, front application, activity log, recent applications,
// coach prompt) is written only there. Other threads may call appendLog(), and the executor's
// workers reach the engine only through closures that hold it weakly and hop to the main loop.
// The static members may be called from the main thread at any time.
class OXEngine : public std::enable_shared_from_this<OXEngine> {
  public:
    using Completion = ShortcutExecutor::Completion;
    // The desktop's system log has entries of its own; the activity log's are the engine's.
    using LogEntry = ActivityLogEntry;

    static constexpr std::size_t maxRecentApps = LauncherRouter::maxRecentApps;
    static constexpr std::size_t runHistoryLimit = RunService::runHistoryLimit;
    // A burst of edits is saved once, this long after the last of them.
    static constexpr Duration persistDebounce = DocumentService::persistDebounce;
    // Run requests start this long after they were made, so that the menu or palette that asked
    // has closed and the application the shortcut acts on is in front again.
    static constexpr Duration runRequestDelay = RunService::runRequestDelay;

    static constexpr const char* kEngineLogName = "Engine";
    static constexpr const char* kControlLogName = RunService::kControlLogName;
    // The activity entries of links: a link's run, and the user's answer to a link's request.
    static constexpr const char* kLinkLogName = "Link";
    static constexpr const char* kTriggeredByLinkMessage = RunService::kTriggeredByLinkMessage;
    static constexpr const char* kUnknownShortcutName = RunService::kUnknownShortcutName;

    // Builds the engine: loads the document, makes sure it has a main menu, becomes the shared
    // engine, registers the plug-ins, moves plaintext credentials into the keychain and queues
    // its own start on the main loop. Never fails. The engine must stay owned by the returned
    // pointer: every closure it hands out holds it weakly.
    static std::shared_ptr<OXEngine> create(RunLoop& loop, Platform platform, Paths paths,
                                            OXEngineConfiguration configuration = {});
    ~OXEngine();
    OXEngine(const OXEngine&) = delete;
    OXEngine& operator=(const OXEngine&) = delete;

    // The most recently constructed engine while the host keeps it.
    static std::shared_ptr<OXEngine> shared();
    // Forgets the shared engine, for tests that construct several.
    static void resetShared();
    // persistChanges(), commitPendingEditsAndPersist() and noteDataStoreEdited() on the shared
    // engine; nothing when there is none.
    static void persistSharedStore();
    static void commitSharedStore();
    static void noteSharedStoreEdited();
    // Moves the plaintext credentials of AI and network actions into the keychain, leaving
    // markers in the document; true when the document changed.
    static bool migrateSecretsToKeychain(DataStore& store);
    // How many action credentials of `store` are still plaintext (the keychain refused them).
    static size_t plaintextSecretCount(const DataStore& store);

    // Lifecycle.
    void start();
    void stop();
    bool isRunning() const { return isRunning_.load(); }

    // The document and its saving.
    const DataStore& dataStore() const { return document_.current(); }
    // Publishes an edited document; the caller then saves it (noteDataStoreEdited() or
    // schedulePersistChanges()). Until a save succeeds the document counts as edited here.
    void setDataStore(DataStore store);
    // Takes in a version of the stored document that changed elsewhere (the synced folder), in
    // one step on the main loop: unchanged since the last load or save, nothing happens;
    // changed while nothing was edited here, it replaces the document; changed while edits
    // here are unsaved, the edits win and the other version is kept as a conflict copy. A stored
    // file that does not decode is set aside by the storage and the document stays as it is.
    DocumentReload reloadFromDisk();
    // The synced folder has just appeared (or been made again): its document and this one are
    // compared as at start. The richer one stays the document and is written there; the other
    // is kept as a conflict copy, so neither machine's work is lost.
    void adoptSyncedFolder();
    // Calls `observer` with every document the engine publishes (an edit through setDataStore(),
    // a reload), on the main loop, once the engine holds it. Cancelling the subscription, or
    // dropping it, ends the calls.
    [[nodiscard]] Subscription observeDataStore(std::function<void(const DataStore&)> observer);
    // Writes the document. A stored version changed elsewhere since the last load or save is
    // never written over unseen: it is taken in when nothing was edited here, else kept as a
    // conflict copy first. Removes the secret-store accounts the document no longer names.
    // Throws the storage's error when the document could not be written.
    void save();
    void persistChanges();
    void schedulePersistChanges();
    void noteDataStoreEdited();
    void commitPendingEditsAndPersist();
    WallTime lastLocalEditTime() const { return document_.lastLocalEditTime(); }

    // Published state.
    const std::optional<AppInfo>& frontApp() const { return launchers_.frontApp(); }
    // The application found in front as the engine starts. Only the state changes: no launcher
    // fires, and start() evaluates the contexts afterwards.
    void setFrontApp(std::optional<AppInfo> app) { launchers_.setFrontApp(std::move(app)); }
    const ActivityLog& executionLog() const { return executionLog_; }
    const std::vector<std::string>& recentAppBundleIDs() const {
        return launchers_.recentAppBundleIDs();
    }
    const std::optional<std::string>& pendingCoachPrompt() const { return pendingCoachPrompt_; }
    // The host calls this once it has handed the prompt to the coach.
    void clearPendingCoachPrompt() { pendingCoachPrompt_.reset(); }

    // Subscriptions of the host, each called on the main loop until it is cancelled or dropped.
    // Every failed shortcut: its identifier, its name and the error message.
    [[nodiscard]] Subscription observeShortcutErrors(
        std::function<void(EntityID shortcutID, const std::string& name,
                           const std::string& message)>
            observer);
    // Every entry once it is in the activity log.
    [[nodiscard]] Subscription observeLogEntries(
        std::function<void(const LogEntry& entry)> observer);
    // Every shortcut run the executor starts, and its outcome when it ends, whatever asked for
    // it (a launcher, a run request, a link, a palette); for hosts that show runs as they happen.
    [[nodiscard]] Subscription observeRunsStarted(
        std::function<void(const Shortcut& shortcut, const RunOrigin& origin)> observer);
    [[nodiscard]] Subscription observeRunsFinished(
        std::function<void(const Shortcut& shortcut, const ExecutionOutcome& outcome)> observer);
    // Before the document is saved after an edit, so that views commit what they hold.
    [[nodiscard]] Subscription observeWillChange(std::function<void()> observer);
    // Every failed save.
    [[nodiscard]] Subscription observePersistFailures(
        std::function<void(const std::exception& error)> observer);

    // Components and state the other parts of the system read.
    const std::set<EntityID>& activeContextIDs() const { return launchers_.activeContextIDs(); }
    const ContextHotkeyPolicy& hotkeyPolicy() const { return launchers_.hotkeyPolicy(); }
    const ShortcutRunHistory& runHistory() const { return runs_->history(); }
    const std::optional<EntityID>& editedShortcutID() const { return editedShortcutID_; }
    void setEditedShortcutID(std::optional<EntityID> id) { editedShortcutID_ = id; }
    const std::shared_ptr<PluginRunner>& pluginRunner() const { return pluginRunner_; }
    // Created on first use, with the engine's reactions installed.
    const std::shared_ptr<ShortcutExecutor>& executor() { return runs_->executor(); }
    HotkeyManager& hotkeyManager() const { return *hotkeyManager_; }
    const HotkeyHandler& hotkeyHandler() const { return hotkeyHandler_; }
    // The palette windows: made on the turn of the main loop after start(), gone on the turn
    // after stop(); null otherwise.
    const PaletteManager* paletteManager() const {
        return palettes_ ? palettes_->manager() : nullptr;
    }
    const DebugLog& debugLog() const { return debugLog_; }
    RunLoop& loop() const { return loop_; }
    const Platform& platform() const { return platform_; }
    // Adds a source that start() starts after the keyboard tap and stop() stops.
    void addEventSource(std::shared_ptr<EngineEventSource> source);

    // Launcher dispatch.
    void handleFrontAppChanged(const std::optional<AppInfo>& previous, const AppInfo& current) {
        launchers_.handleFrontAppChanged(previous, current);
    }
    void handleAppLaunched(const AppInfo& app) {
        launchers_.fireApplicationLaunchers(ApplicationEvent::launched, app);
    }
    void handleAppTerminated(const AppInfo& app) {
        launchers_.fireApplicationLaunchers(ApplicationEvent::quit, app);
    }
    void fireApplicationLaunchers(ApplicationEvent kind, const AppInfo& app) {
        launchers_.fireApplicationLaunchers(kind, app);
    }
    void handleSystemEvent(SystemEvent event) { launchers_.handleSystemEvent(event); }
    void updateActiveContexts() { launchers_.updateActiveContexts(); }
    void fireShortcutsForLauncher(EntityID launcherID) {
        launchers_.fireShortcutsForLauncher(launcherID);
    }
    bool isShortcutEligible(const Shortcut& shortcut, EntityID launcherID) {
        return launchers_.isShortcutEligible(shortcut, launcherID);
    }
    // Key events from the keyboard tap; true swallows the event.
    bool handleHotkey(int64_t keycode, uint64_t flags, bool isKeyUp, bool isAutorepeat);
    // Tell the keyboard tap which strokes hotkeys may swallow: after a new document or policy
    // (the first strokes), and after every key (the continuations of the stroke buffer).
    void publishFirstStrokes();
    void publishSwallowableStrokes();
    // Puts what the keyboard tap reports about itself (a hotkey another program holds, a lost
    // keyboard session) into the activity log.
    void reportKeyboardTapTrouble();
    // Why hotkeys cannot fire now (the engine stopped, the keyboard session gone, no permission),
    // or nothing while they can.
    std::optional<std::string> hotkeysOffReason() const;
    void noteRecentApp(const std::optional<std::string>& bundleID) {
        launchers_.noteRecentApp(bundleID);
    }
    // Adds an entry to the activity log on the main loop. Safe from any thread; the entry is
    // dated when this is called.
    void appendLog(std::string shortcutName, std::string message, bool isError);

    // Run requests and control commands.
    // True when a run was scheduled; `completion` gets the outcome on the main loop, or the
    // refusal when the shortcut needs Accessibility and the permission is missing.
    bool runShortcut(EntityID shortcutID, Completion completion = {}) {
        return runs_->runShortcut(shortcutID, std::move(completion));
    }
    // The first shortcut whose name equals `name`, ignoring case; nothing when none does.
    void runShortcut(const std::string& name) { runs_->runShortcut(name); }
    // Single actions start on the calling thread and log their result when they complete: at
    // once for actions that have nothing to wait for, else later on the main loop.
    void runAction(EntityID actionID) { runs_->runAction(actionID); }
    // `completion` gets the result after the log entry is made, on the thread that completed
    // the action.
    void testSingleAction(const Action& action,
                          std::function<void(const PluginResult&)> completion = {}) {
        runs_->testSingleAction(action, std::move(completion));
    }
    // `requester` is the shortcut or action whose step sent the command, when one did: a replay
    // never replays it, and its own run is taken back out of the history, as its command turned
    // out to be a replay once its placeholders were filled. Returns false when the command
    // names a shortcut that does not exist, which is then logged.
    bool handleOrvexControl(const std::string& command,
                            const std::optional<std::string>& shortcutName,
                            std::optional<ShortcutRunHistory::Item> requester = std::nullopt);
    // Stops every shortcut run in flight, and every run request still waiting to start, and
    // leaves the engine running; each run reports itself stopped. Returns how many runs were
    // told to stop.
    size_t stopAllRuns() { return runs_->stopAllRuns(); }
    // Stops the runs of one shortcut, and its requests still waiting to start; the others go on.
    // Returns how many runs were told to stop.
    size_t stopShortcutRuns(EntityID shortcutID) { return runs_->stopShortcutRuns(shortcutID); }
    // Stops the runs of the shortcuts whose name equals `name` ignoring case, as
    // runShortcut(name) compares names, and the runs in flight that started under that name
    // (their shortcut since renamed or removed); false when neither exists.
    bool stopShortcutRuns(const std::string& name) { return runs_->stopShortcutRuns(name); }
    // Why a run of `shortcut` cannot start on this desktop now: the services its enabled steps
    // need that are missing, and what to do about each; nothing when it can start.
    std::optional<std::string> missingDesktopServices(const Shortcut& shortcut) const {
        return runs_->missingDesktopServices(shortcut);
    }
    // The link handler's requests: the first shortcut whose name contains `name` ignoring case,
    // and a shortcut by identifier; both run at once, without the run-request delay, log the run
    // in the activity log, and answer the name of the shortcut started, or nothing when none
    // matches.
    std::optional<std::string> handleLinkRunByName(const std::string& name) {
        return runs_->handleLinkRunByName(name);
    }
    std::optional<std::string> handleLinkRunByID(EntityID shortcutID) {
        return runs_->handleLinkRunByID(shortcutID);
    }
    // The link handler's stop requests, matching shortcuts the way its run requests do; false
    // when none matches.
    bool handleLinkStopByName(const std::string& name) { return runs_->handleLinkStopByName(name); }
    // Asks the user whether an external link may do what `description` says; the answer goes to
    // the activity log.
    void confirmExternalRun(const std::string& description, std::function<void(bool)> reply);
    // Whether such a question can reach the user now.
    bool canConfirmExternalRun() const;

  private:
    OXEngine(RunLoop& loop, Platform platform, Paths paths, OXEngineConfiguration configuration);

    void construct();
    // Brings everything that follows the document in step with the one just published: the
    // hotkey launchers, the palettes, the contexts and the document's observers.
    void documentPublished();
    // Closes the palettes the document no longer has and shows or hides the rest for the
    // active contexts.
    void refreshPalettes();
    // Makes sure the keychain holds the token that links must carry to run shortcuts.
    void ensureURLRunToken();
    void debug(const std::string& line) const;
    void publishLogEntry(LogEntry entry);
    Executor& worker() const;

    RunLoop& loop_;
    Platform platform_;
    Paths paths_;
    OXEngineConfiguration configuration_;
    DebugLog debugLog_;

    std::atomic<bool> isRunning_{false};
    DocumentService document_;
    LauncherRouter launchers_;
    ActivityLog executionLog_{};
    std::optional<std::string> pendingCoachPrompt_{};

    std::shared_ptr<HotkeyManager> hotkeyManager_;
    std::vector<std::shared_ptr<EngineEventSource>> eventSources_{};
    std::shared_ptr<PluginRunner> pluginRunner_;
    std::shared_ptr<const std::vector<KeyStroke>> liveFirstStrokes_ =
        std::make_shared<const std::vector<KeyStroke>>();
    // The hotkey launchers of the published document with the hold and repeat timers and the
    // state of the held key; reset by stop().
    HotkeyHandler hotkeyHandler_;
    std::optional<EntityID> editedShortcutID_{};
    EventChannel<DataStore> dataStoreChanged_{};
    EventChannel<EntityID, std::string, std::string> shortcutFailed_{};
    EventChannel<LogEntry> logEntryAppended_{};
    EventChannel<Shortcut, RunOrigin> runStarted_{};
    EventChannel<Shortcut, ExecutionOutcome> runFinished_{};
    // Made in construct(), where the engine can hand out weak links to itself.
    std::unique_ptr<PaletteHost> palettes_{};
    std::unique_ptr<RunService> runs_{};
};

}  // namespace orvex
