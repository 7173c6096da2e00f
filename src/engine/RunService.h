#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/Executor.h"
#include "base/RunLoop.h"
#include "engine/ActivityLogEntry.h"
#include "engine/DebugLog.h"
#include "engine/DocumentService.h"
#include "engine/ExecutionOutcome.h"
#include "engine/PluginRunner.h"
#include "engine/RunOrigin.h"
#include "engine/ShortcutExecutor.h"
#include "engine/ShortcutRunHistory.h"
#include "platform/Platform.h"
#include "plugins/PluginResult.h"

namespace orvex {

// The engine's runs: run requests (by identifier and by name, after a short delay), single
// actions and tests of one action, link runs, replays from the run history, and stopping runs in
// flight and requests still waiting. It owns the executor and the history.
//
// Threads: the main loop's. Its closures hold the engine that owns it weakly (`owner`), so a
// closure that comes after the engine has gone does nothing.
class RunService {
  public:
    using Completion = ShortcutExecutor::Completion;

    static constexpr std::size_t runHistoryLimit = 10;
    // Run requests start this long after they were made, so that the menu or palette that asked
    // has closed and the application the shortcut acts on is in front again.
    static constexpr Duration runRequestDelay = std::chrono::milliseconds(200);
    static constexpr const char* kControlLogName = "Orvex Control";
    static constexpr const char* kTriggeredByLinkMessage = "Triggered by a link";
    static constexpr const char* kUnknownShortcutName = "Unknown";

    // What the engine around the service does for it, each on the main loop.
    struct Hooks {
        // Adds an entry to the activity log (safe from any thread), and publishes one already
        // dated.
        std::function<void(std::string shortcutName, std::string message, bool isError)> log;
        std::function<void(ActivityLogEntry entry)> publishLog;
        std::function<void(const std::string& line)> debug;
        std::function<void(const Shortcut& shortcut, const RunOrigin& origin)> runStarted;
        std::function<void(const Shortcut& shortcut, const ExecutionOutcome& outcome)> runFinished;
        // A shortcut failed; `coachPrompt` is the question the coach is offered about it.
        std::function<void(EntityID shortcutID, const std::string& name, const std::string& message,
                           std::string coachPrompt)>
            shortcutFailed;
    };

    RunService(std::weak_ptr<const void> owner, RunLoop& loop, const Platform& platform,
               const DocumentService& document, std::shared_ptr<PluginRunner> pluginRunner,
               Executor& worker, const DebugLog& debugLog, Hooks hooks);

    const ShortcutRunHistory& history() const { return history_; }
    // Created on first use, with the service's reactions installed.
    const std::shared_ptr<ShortcutExecutor>& executor();

    // See OXEngine, which forwards each of these.
    bool runShortcut(EntityID shortcutID, Completion completion = {});
    void runShortcut(const std::string& name);
    void runAction(EntityID actionID);
    void testSingleAction(const Action& action,
                          std::function<void(const PluginResult&)> completion = {});
    size_t stopAllRuns();
    // A stopped engine runs nothing: a shortcut that repeats until stopped would otherwise go on
    // with every trigger off. Stops the runs in flight and the requests still waiting.
    void stopForEngineStop();
    size_t stopShortcutRuns(EntityID shortcutID);
    bool stopShortcutRuns(const std::string& name);
    std::optional<std::string> missingDesktopServices(const Shortcut& shortcut) const;
    std::optional<std::string> handleLinkRunByName(const std::string& name);
    std::optional<std::string> handleLinkRunByID(EntityID shortcutID);
    bool handleLinkStopByName(const std::string& name);
    // Hands `shortcut` to the executor over the current document, saying what asked for it.
    void startRun(const Shortcut& shortcut, RunOrigin origin, Completion completion = {});
    // Takes the pending run requests (of one shortcut, or all) out before they start, each
    // logged and completed as a stopped run; returns how many there were.
    size_t stopPendingRunRequests(std::optional<EntityID> shortcutID);
    // Replays the item at `index` of the history without `requester`, on a later turn.
    void queueReplay(std::ptrdiff_t index, std::optional<ShortcutRunHistory::Item> requester);
    // The first shortcut whose name equals `name`, ignoring case.
    const Shortcut* shortcutNamed(const std::string& name) const;

  private:
    // Closes over the service for a turn of the loop or another thread: `body` runs only while
    // the engine that owns the service is alive.
    template <typename Body>
    auto guarded(Body body) const {
        return [owner = owner_, body = std::move(body)](auto&&... args) {
            if (auto alive = owner.lock()) {
                body(std::forward<decltype(args)>(args)...);
            }
        };
    }

    void runActionValue(const Action& action, const ActionContext& context);
    // What a single action run by the engine sees: no previous result, no stop from outside, the
    // document as it is now.
    ActionContext singleActionContext() const;
    void recordActionRun(const Action& action);
    void recordShortcutRun(const Shortcut& shortcut);
    void recordRun(ShortcutRunHistory::Item item);
    // Starts the run request `token` unless a stop has taken it out of the pending ones.
    void startPendingRun(uint64_t token, const Shortcut& shortcut);
    void runFromHistory(std::ptrdiff_t index, std::optional<ShortcutRunHistory::Item> requester);
    void installExecutorCallbacks(ShortcutExecutor& executor);
    void executorFailed(EntityID shortcutID, const std::string& message);
    std::string shortcutName(EntityID shortcutID) const;
    void debugDescribeAction(const std::string& prefix, const Action& action) const;
    const DataStore& document() const { return document_.current(); }

    std::weak_ptr<const void> owner_;
    RunLoop& loop_;
    const Platform& platform_;
    const DocumentService& document_;
    std::shared_ptr<PluginRunner> pluginRunner_;
    Executor& worker_;
    const DebugLog& debugLog_;
    Hooks hooks_;

    std::shared_ptr<ShortcutExecutor> executor_{};
    // The origin of the run being handed to the executor, read by its will-run callback, which
    // the executor calls from inside execute().
    RunOrigin startingRunOrigin_{};
    // Run requests waiting out runRequestDelay before they start.
    struct PendingRunRequest {
        uint64_t token = 0;
        EntityID shortcutID = 0;
        std::string shortcutName;
        TimerHandle timer;
        Completion completion;
    };
    std::vector<PendingRunRequest> pendingRunRequests_{};
    uint64_t lastRunRequestToken_ = 0;
    ShortcutRunHistory history_{runHistoryLimit};
    // The history as it was before the latest recording, and the item that recording added, so
    // that a run whose command turns out to be a replay can be taken back out.
    std::optional<std::pair<ShortcutRunHistory::Item, ShortcutRunHistory>> beforeLastRecord_{};
};

}  // namespace orvex
