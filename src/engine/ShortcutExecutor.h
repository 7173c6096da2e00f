#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "base/Executor.h"
#include "base/RunLoop.h"
#include "base/ThreadQueue.h"
#include "engine/ExecutionOutcome.h"
#include "engine/ExecutionState.h"
#include "engine/PluginRunner.h"
#include "model/DataStore.h"
#include "model/EntityID.h"
#include "model/Shortcut.h"
#include "platform/AlertPresenter.h"

namespace orvex {

class Pasteboard;
struct Platform;

// Runs shortcuts: the enabled steps in order, each possibly repeated, the output of one step fed
// to the next, the whole chain possibly repeated, with a policy per step for what follows a
// success or a failure, and cooperative cancellation through forceStop().
//
// Threads: the engine owns the executor on the main loop and calls execute() and forceStop()
// there (both are safe from any thread). Each run goes on on the worker executor, the global
// user-initiated queue in production; every wait of a run (pauses between repetitions, alerts
// waiting for the user) is a timer or a callback on the main loop that hands the run back to the
// worker, so no thread sleeps and a test can use the main loop as the worker. state() and
// shouldStop() may be read from any thread. The callbacks are set once, before the first run.
class ShortcutExecutor : public std::enable_shared_from_this<ShortcutExecutor> {
  public:
    using Completion = std::function<void(const ExecutionOutcome&)>;

    // The executor must be owned by a shared pointer: every closure it queues holds it weakly
    // and does nothing once it is gone.
    static std::shared_ptr<ShortcutExecutor> create(std::shared_ptr<PluginRunner> pluginRunner,
                                                    const Platform& platform, RunLoop& mainLoop,
                                                    Executor& worker);

    ShortcutExecutor(const ShortcutExecutor&) = delete;
    ShortcutExecutor& operator=(const ShortcutExecutor&) = delete;

    ExecutionState state() const;
    bool shouldStop() const { return shouldStop_.load(); }
    PluginRunner& pluginRunner() const { return *pluginRunner_; }

    // Every state change: on the caller's thread inside execute() and forceStop(), on the main
    // loop as each step starts and when a run ends.
    std::function<void(const ExecutionState&)> onStateChanged;
    // Every failed or missing step, on the main loop.
    std::function<void(EntityID shortcutID, const std::string& message)> onError;
    // Progress messages asked for by step policies and output routing, on the worker.
    std::function<void(EntityID shortcutID, const std::string& message)> onReport;
    // Once per execute(), on the caller's thread, before any step runs.
    std::function<void(const Shortcut& shortcut)> onShortcutWillRun;
    // Once per execute(), on the main loop when the run has ended (finished, failed or stopped),
    // before the run's own completion.
    std::function<void(const Shortcut& shortcut, const ExecutionOutcome& outcome)> onShortcutDidRun;
    // The executor's debug lines, from any thread; the engine sends them to its debug log.
    std::function<void(const std::string& line)> onDebugLine;

    // Starts a run of `shortcut` over `dataStore` (a copy the run keeps to itself) and returns at
    // once. `completion` receives the outcome on the main loop when the run ends.
    void execute(const Shortcut& shortcut, DataStore dataStore, Completion completion = {});
    // The same over a document the caller shares read-only with its runs, which spares a copy
    // of a large document per run.
    void execute(const Shortcut& shortcut, std::shared_ptr<const DataStore> dataStore,
                 Completion completion = {});
    // Shows `stopped` and makes every run in flight leave at its next check; each reports itself
    // stopped. Runs started afterwards are not affected.
    void forceStop();
    // Makes every run of one shortcut leave at its next check, reported as stopped; the other
    // runs go on. Returns how many runs were told to stop.
    size_t stopRuns(EntityID shortcutID);
    // The same for the runs whose shortcut, as it was when the run started, satisfies `which`
    // (called under the executor's lock). Returns how many runs in flight matched, those told
    // to stop before included.
    size_t stopRunsOf(const std::function<bool(const Shortcut&)>& which);
    // The shortcuts with a run in flight, one entry per run.
    std::vector<EntityID> runningShortcutIDs() const;

  private:
    struct Run;
    enum class Suspension { none, suspended };
    // Whether an action's parameters get the previous result and their placeholders filled.
    enum class ActionInput { templated, asStored };

    ShortcutExecutor(std::shared_ptr<PluginRunner> pluginRunner, const Platform& platform,
                     RunLoop& mainLoop, Executor& worker);

    void setState(const ExecutionState& state);
    void debug(const std::string& line) const;
    void report(EntityID shortcutID, const std::string& message) const;
    void postError(EntityID shortcutID, std::string message);

    // Runs the run's phases on the worker until it ends or waits for the main loop.
    void resume(const std::shared_ptr<Run>& run);
    void startChain(Run& run);
    void startNextStep(Run& run);
    Suspension runRepetition(const std::shared_ptr<Run>& run);
    // Starts an action of the run; its result lands in the run, which goes on in the phase set
    // before, at once when the action completed during the start, else on the worker once it
    // completes.
    Suspension startAction(const std::shared_ptr<Run>& run, const Action& action,
                           ActionInput input);
    // Records a step's result and chooses what follows it.
    void takeResult(Run& run, const PluginResult& result);
    Suspension routeOutput(const std::shared_ptr<Run>& run);
    Suspension applyPolicy(const std::shared_ptr<Run>& run);
    Suspension finishRepetition(const std::shared_ptr<Run>& run);
    void finishStep(Run& run);
    Suspension finishChain(const std::shared_ptr<Run>& run);
    void finishRun(const std::shared_ptr<Run>& run);

    // Hands the run back to the worker as a new task. A run that repeats until stopped without
    // a pause does so between repetitions, so that it never holds its thread for good: when the
    // worker is the main loop (tests, simulations) the stop that ends it can still get in.
    void yieldToWorker(const std::shared_ptr<Run>& run);
    // Hands the run back to the worker after `delay` on the main loop's clock.
    void resumeAfter(const std::shared_ptr<Run>& run, Duration delay);
    // Shows an alert on the main loop and hands the run back to the worker once it is answered;
    // `onAnswer` sees the answer first, on the main loop.
    void resumeAfterAlert(const std::shared_ptr<Run>& run, AlertRequest request,
                          std::function<void(const AlertResponse&)> onAnswer);
    Task resumption(const std::shared_ptr<Run>& run);

    std::shared_ptr<PluginRunner> pluginRunner_;
    std::shared_ptr<const Platform> platform_;
    std::shared_ptr<Pasteboard> pasteboard_;
    std::shared_ptr<AlertPresenter> alertPresenter_;
    RunLoop& mainLoop_;
    Executor& worker_;

    mutable std::mutex stateMutex_;
    ExecutionState state_ = ExecutionState::idle();
    // Set by forceStop() and cleared by the next execute(), for readers of shouldStop(). The runs
    // themselves each carry their own stop: a step that ends its own run (a failure, a stopping
    // policy) never ends another one.
    std::atomic<bool> shouldStop_{false};
    // The runs in flight, so that a stop from outside reaches each of them.
    mutable std::mutex runsMutex_;
    std::vector<std::shared_ptr<Run>> runs_;
};

}  // namespace orvex
