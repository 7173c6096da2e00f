/*
 * Turns run requests, links and replays into executor runs and single plug-in calls, and keeps the
 * history that replays draw on. A shortcut asked for by identifier is copied, checked against the
 * desktop services it needs and held pending for a short delay before startRun hands it to the
 * executor; a link goes to startRun at once. The executor's callbacks come back here as log
 * entries, history records and hook calls. History and pending requests belong to the main loop,
 * so closures from elsewhere are posted there and lock the owner before they touch the service. A
 * run is recorded before a replay it asks for is handled, which lets the replay take that record
 * back out.
 */
#include "engine/RunService.h"

#include <fmt/format.h>

#include <algorithm>
#include <set>

#include "engine/DesktopServiceNeeds.h"
#include "engine/NameMatching.h"
#include "engine/RunRequester.h"
#include "platform/Accessibility.h"
#include "platform/InputSynthesizer.h"
#include "plugins/PluginClassNames.h"
#include "plugins/actions/OrvexPlugin.h"

namespace orvex {
namespace {

// Joins the parameter keys and leaves the values out, so that debug lines show which settings an
// action has but not what they hold. Two parameters "text" and "speed" give both names with a
// comma between them.
std::string parameterNames(const Parameters& params) {
    std::vector<std::string> names;
    for (const auto& [key, value] : params) {
        names.push_back(key);
    }
    return fmt::format("{}", fmt::join(names, ","));
}

// Both tests are needed: the engine-control plug-in also has commands that are ordinary runs, and
// the parameters tell which ones act on the history.
bool isHistoryControlAction(const Action& action) {
    return action.pluginClass == plugin_class::orvexControl &&
           OrvexPlugin::isHistoryControl(action.params);
}

}  // namespace

// The loop, platform, document service, worker and debug log are kept as references and must
// outlive the service. The executor is not made here but at the first call of executor().
RunService::RunService(std::weak_ptr<const void> owner, RunLoop& loop, const Platform& platform,
                       const DocumentService& document, std::shared_ptr<PluginRunner> pluginRunner,
                       Executor& worker, const DebugLog& debugLog, Hooks hooks)
    : owner_(std::move(owner)),
      loop_(loop),
      platform_(platform),
      document_(document),
      pluginRunner_(std::move(pluginRunner)),
      worker_(worker),
      debugLog_(debugLog),
      hooks_(std::move(hooks)) {}

// Run requests

bool RunService::runShortcut(EntityID shortcutID, Completion completion) {
    const Shortcut* found = document().shortcut(shortcutID);
    if (!found) {
        // The false return is the whole answer for an unknown identifier; the completion is not
        // called in this case.
        hooks_.debug(fmt::format("runShortcut(byID: {}) — shortcut not found!", shortcutID));
        return false;
    }
    // The pointer leads into the current document, which may change during the delay, so the
    // request carries its own copy of the shortcut.
    const Shortcut shortcut = *found;
    hooks_.debug(
        fmt::format("runShortcut: '{}' (actions={})", shortcut.name, shortcut.actions.size()));
    // Lists disabled steps too, and steps whose action is gone, so the debug log shows the
    // shortcut as it is stored rather than what will run.
    for (const ActionReference& reference : shortcut.actions) {
        if (const Action* action = document().action(reference.id)) {
            debugDescribeAction("  action: ", *action);
        } else {
            hooks_.debug(fmt::format("  action {} — NOT FOUND in dataStore!", reference.id));
        }
    }
    hooks_.log(shortcut.name, "Triggered manually", false);

    // The check comes before anything is queued, so a refused shortcut leaves no pending request
    // and no history record.
    if (auto refusal = missingDesktopServices(shortcut)) {
        hooks_.log(shortcut.name, *refusal, true);
        // Posted, so that the completion is not called from inside runShortcut, before the caller
        // has seen the false return.
        loop_.post(guarded([this, refusal = *refusal, completion = std::move(completion)] {
            // Asking for the accessibility bus starts it where the session can.
            platform_.accessibility->promptForTrust();
            if (completion) {
                completion(ExecutionOutcome{.output = "", .error = refusal});
            }
        }));
        return false;
    }

    // The run starts on the main loop after the delay; the executor moves the steps to its
    // worker. Until then the request waits among the pending ones, where a stop finds it: a stop
    // right after the request must end the run as surely as one a second later.
    const uint64_t token = ++lastRunRequestToken_;
    // The closure carries the token, not a position in the list, because other requests may be
    // added or taken out while this one waits. It runs on a later turn of the main loop, by which
    // time the request has been listed below.
    TimerHandle timer = loop_.asyncAfter(
        runRequestDelay, guarded([this, token, shortcut] { startPendingRun(token, shortcut); }));
    // The name is stored with the request so that a stop can log it without looking the shortcut
    // up again.
    pendingRunRequests_.push_back(
        PendingRunRequest{token, shortcut.id, shortcut.name, timer, std::move(completion)});
    return true;
}

void RunService::startPendingRun(uint64_t token, const Shortcut& shortcut) {
    const auto pending =
        std::find_if(pendingRunRequests_.begin(), pendingRunRequests_.end(),
                     [token](const PendingRunRequest& request) { return request.token == token; });
    if (pending == pendingRunRequests_.end()) {
        return;  // stopped while it waited
    }
    // The completion is moved out and the entry erased before the run starts. Starting calls hooks
    // synchronously, and a hook that made or stopped a request would change the vector under the
    // iterator; a stop would also complete this request a second time.
    Completion completion = std::move(pending->completion);
    pendingRunRequests_.erase(pending);
    startRun(shortcut, RunOrigin{}, std::move(completion));
}

// Splits the requests into stopped and waiting ones. With requests for shortcuts 5, 7 and 5
// pending and 5 given, two are stopped, 7 keeps waiting and the result is 2; without an identifier
// nothing is left waiting.
size_t RunService::stopPendingRunRequests(std::optional<EntityID> shortcutID) {
    std::vector<PendingRunRequest> stopped;
    std::vector<PendingRunRequest> waiting;
    for (PendingRunRequest& request : pendingRunRequests_) {
        if (shortcutID && request.shortcutID != *shortcutID) {
            waiting.push_back(std::move(request));
        } else {
            request.timer.cancel();
            stopped.push_back(std::move(request));
        }
    }
    // The member is brought up to date before any completion is called, since a completion may
    // make a new request or stop others and so change the list.
    pendingRunRequests_ = std::move(waiting);
    // Each ends as a run stopped before it finished, so that whoever waits for it hears so.
    for (PendingRunRequest& request : stopped) {
        hooks_.log(request.shortcutName, ExecutionOutcome::kStoppedMessage, false);
        if (request.completion) {
            request.completion(ExecutionOutcome::stoppedWith(""));
        }
    }
    return stopped.size();
}

// An unknown name does nothing. When several shortcuts share the name, the first in document order
// runs.
void RunService::runShortcut(const std::string& name) {
    if (const Shortcut* shortcut = shortcutNamed(name)) {
        runShortcut(shortcut->id);
    }
}

const Shortcut* RunService::shortcutNamed(const std::string& name) const {
    for (const Shortcut& shortcut : document().shortcuts) {
        if (namesEqual(shortcut.name, name)) {
            // Points into the current document, so the caller must not keep it past a change of
            // the document.
            return &shortcut;
        }
    }
    return nullptr;
}

// Gathers the actions that would really run: disabled steps and steps without an action in the
// document add no needs. An empty result means that nothing stands in the way of the run.
std::optional<std::string> RunService::missingDesktopServices(const Shortcut& shortcut) const {
    std::vector<Action> steps;
    for (const ActionReference& reference : shortcut.actions) {
        if (const Action* action = document().action(reference.id); action && reference.isEnabled) {
            steps.push_back(*action);
        }
    }
    const DesktopServiceNeeds needs = desktopServicesNeededBy(steps);
    DesktopServiceState state;
    // The platform is asked about a service only when a step needs it, so a shortcut that sends no
    // input is not held up by that query.
    if (needs.input) {
        state.inputUnavailable = platform_.inputSynthesizer->unavailableReason();
    }
    if (needs.accessibilityBus) {
        state.accessibilityBusAnswers = platform_.accessibility->isTrusted();
    }
    return missingDesktopServiceMessage(needs, state);
}

// Starts at once on the calling thread, without the delay or the service check that a shortcut
// request goes through. An unknown identifier does nothing.
void RunService::runAction(EntityID actionID) {
    if (const Action* action = document().action(actionID)) {
        runActionValue(*action, singleActionContext());
    }
}

// Called on the caller's thread by runAction and on the worker by a replay, so it touches no
// main-loop state directly. The record is posted before the plug-in starts, so it is queued ahead
// of a replay that the plug-in itself asks for.
void RunService::runActionValue(const Action& action, const ActionContext& context) {
    recordActionRun(action);
    // Must cover the start call below, during which the plug-in runs and may ask who its requester
    // is.
    const RunRequester::Scope requester(RunRequester::Item::action(action.id));
    auto completion = guarded([this, name = action.name](const PluginResult& result) {
        if (const auto* success = result.as<PluginResult::Success>()) {
            hooks_.log(name, "Menu action: " + success->output, false);
        } else if (const auto* failure = result.as<PluginResult::Failure>()) {
            hooks_.log(name, "Menu action: " + failure->message, true);
        } else if (const auto* condition = result.as<PluginResult::Condition>()) {
            hooks_.log(
                name,
                std::string("Menu action: condition is ") + (condition->value ? "true" : "false"),
                false);
        } else if (result.is<PluginResult::Done>()) {
            hooks_.log(name, "Menu action: success", false);
        } else {
            // What remains after success, failure, condition and done is a stop result.
            hooks_.log(name, "Menu action: stopped", false);
        }
    });
    pluginRunner_->start(action, context, std::move(completion));
}

// Takes the action itself rather than an identifier, so the action under test need not be stored
// in the document.
void RunService::testSingleAction(const Action& action,
                                  std::function<void(const PluginResult&)> completion) {
    debugDescribeAction("testSingleAction: ", action);
    recordActionRun(action);
    const RunRequester::Scope requester(RunRequester::Item::action(action.id));
    // Written out instead of using guarded(), because the caller's completion must hear the result
    // even after the engine has gone. Members are used only while the owner is locked.
    auto logged = [owner = owner_, this, name = action.name,
                   completion = std::move(completion)](const PluginResult& result) {
        if (auto alive = owner.lock()) {
            if (result.is<PluginResult::Success>() || result.is<PluginResult::Done>()) {
                hooks_.log(name, "Test: success", false);
            } else if (result.is<PluginResult::Stop>()) {
                hooks_.log(name, "Test: stopped", false);
            } else if (const auto* condition = result.as<PluginResult::Condition>()) {
                hooks_.log(
                    name,
                    std::string("Test: condition is ") + (condition->value ? "true" : "false"),
                    false);
            } else if (const auto* failure = result.as<PluginResult::Failure>()) {
                hooks_.log(name, "Test failed: " + failure->message, true);
            }
        }
        if (completion) {
            completion(result);
        }
    };
    pluginRunner_->start(action, singleActionContext(), std::move(logged));
}

ActionContext RunService::singleActionContext() const {
    // The platform is copied and the document is a snapshot, so a context built on the main loop
    // can be handed to the worker.
    return ActionContext{
        .previousResult = "",
        .platform = std::make_shared<const Platform>(platform_),
        .loop = &loop_,
        .stop = nullptr,
        .document = document_.snapshot(),
    };
}

void RunService::debugDescribeAction(const std::string& prefix, const Action& action) const {
    hooks_.debug(prefix + "'" + action.name + "' class=" + action.pluginClass +
                 " keys=" + parameterNames(action.params));
}

// Posted because the caller may be on the worker, while the history belongs to the main loop.
// History controls are left out, or a replay button would itself become the latest item to replay.
void RunService::recordActionRun(const Action& action) {
    if (isHistoryControlAction(action)) {
        return;
    }
    loop_.post(
        guarded([this, id = action.id] { recordRun(ShortcutRunHistory::Item::action(id)); }));
}

void RunService::recordRun(ShortcutRunHistory::Item item) {
    // The copy must be taken before recording. With B and A in the history, newest first,
    // recording C saves C together with the history B, A and leaves C, B, A.
    beforeLastRecord_.emplace(item, history_);
    history_.record(item);
}

void RunService::recordShortcutRun(const Shortcut& shortcut) {
    // One history control among the steps keeps the whole shortcut out of the history. The search
    // covers disabled steps as well.
    for (const ActionReference& reference : shortcut.actions) {
        const Action* action = document().action(reference.id);
        if (action && isHistoryControlAction(*action)) {
            return;
        }
    }
    recordRun(ShortcutRunHistory::Item::shortcut(shortcut.id));
}

// Links

std::optional<std::string> RunService::handleLinkRunByName(const std::string& name) {
    // Links match by nameContains, which is looser than the equality used by runShortcut. The
    // first match in document order wins, so of "Send mail" and "Read mail" a link for "mail" runs
    // whichever is stored first.
    for (const Shortcut& shortcut : document().shortcuts) {
        if (nameContains(shortcut.name, name)) {
            return handleLinkRunByID(shortcut.id);
        }
    }
    return std::nullopt;
}

std::optional<std::string> RunService::handleLinkRunByID(EntityID shortcutID) {
    const Shortcut* found = document().shortcut(shortcutID);
    if (!found) {
        return std::nullopt;
    }
    // A copy: the run may change the document the reference points into.
    const Shortcut shortcut = *found;
    hooks_.log(shortcut.name, kTriggeredByLinkMessage, false);
    // Starts in this turn, without the delay and the pending list, so from here on a stop finds it
    // among the executor's runs.
    startRun(shortcut, RunOrigin{.kind = RunOrigin::Kind::link});
    return shortcut.name;
}

bool RunService::handleLinkStopByName(const std::string& name) {
    for (const Shortcut& shortcut : document().shortcuts) {
        if (nameContains(shortcut.name, name)) {
            stopShortcutRuns(shortcut.id);
            // True says that a shortcut matched, whether or not it had anything to stop.
            return true;
        }
    }
    return false;
}

// Stopping runs

size_t RunService::stopAllRuns() {
    // Counted before the stop, since forceStop returns no number. Two runs in flight and one
    // waiting request give 3.
    const size_t inFlight = executor()->runningShortcutIDs().size();
    executor()->forceStop();
    return inFlight + stopPendingRunRequests(std::nullopt);
}

void RunService::stopForEngineStop() {
    // Uses the member rather than executor(), so that stopping an engine that has run nothing does
    // not create an executor.
    if (executor_) {
        executor_->forceStop();
    }
    stopPendingRunRequests(std::nullopt);
}

size_t RunService::stopShortcutRuns(EntityID shortcutID) {
    // Counts the runs that this call stops; one already asked to stop is not counted again.
    const size_t inFlight = executor()->stopRuns(shortcutID);
    return inFlight + stopPendingRunRequests(shortcutID);
}

bool RunService::stopShortcutRuns(const std::string& name) {
    // Several shortcuts may share a name, so the identifiers are collected in a set and runs of
    // any of them match.
    std::set<EntityID> named;
    for (const Shortcut& shortcut : document().shortcuts) {
        if (namesEqual(shortcut.name, name)) {
            named.insert(shortcut.id);
        }
    }
    // A run keeps the shortcut it started with: one renamed or taken out of the document since
    // (a reload, a skill's uninstall) is still found by the name it ran under.
    const size_t running = executor()->stopRunsOf([&](const Shortcut& shortcut) {
        return named.contains(shortcut.id) || namesEqual(shortcut.name, name);
    });
    // True also when the document knows the name but nothing was running, so false means that the
    // name matched nothing at all.
    return !named.empty() || running > 0;
}

// Replays

void RunService::queueReplay(std::ptrdiff_t index,
                             std::optional<ShortcutRunHistory::Item> requester) {
    // Handled on a later turn of the main loop, where the history lives and after the record that
    // the asking run has already posted.
    loop_.post(guarded([this, index, requester] { runFromHistory(index, requester); }));
}

void RunService::runFromHistory(std::ptrdiff_t index,
                                std::optional<ShortcutRunHistory::Item> requester) {
    // A replay is a history control however its command was spelled: the run that asked for it
    // leaves the history as it found it, and is never what gets replayed, so that it cannot
    // replay itself forever.
    if (requester && beforeLastRecord_ && beforeLastRecord_->first == *requester &&
        history_.item(0) == requester) {
        // If C asked for the replay and the history went from B, A to C, B, A, this brings back B,
        // A, including anything the recording of C had pushed out or moved. Both conditions above
        // matter: the saved copy must belong to the requester, and the requester must still be the
        // newest item.
        history_ = beforeLastRecord_->second;
        beforeLastRecord_.reset();
    }
    // Rebuilds the history without the requester. Items are stored newest first, so they are
    // recorded again from the back: C, B, A without B records A, then C, and index 0 is C, index 1
    // is A. Without a requester no item is left out.
    ShortcutRunHistory candidates(history_.limit());
    const auto& items = history_.items();
    for (auto item = items.rbegin(); item != items.rend(); ++item) {
        if (*item != requester) {
            candidates.record(*item);
        }
    }
    const std::optional<ShortcutRunHistory::Item> item = candidates.item(index);
    if (!item) {
        hooks_.log(kControlLogName,
                   index == 0 ? "No recently run shortcut. Run another shortcut first, then try "
                                "again."
                              : "No previous shortcut.",
                   true);
        return;
    }
    if (item->kind == ShortcutRunHistory::Item::Kind::shortcut) {
        // Goes through the ordinary request, so a replayed shortcut gets the same service check,
        // delay and chance to be stopped while it waits.
        runShortcut(item->id);
        return;
    }
    // The action is looked up on the main loop, which owns the document, and runs on the worker,
    // where waiting for the plug-in blocks nobody.
    loop_.asyncAfter(
        runRequestDelay, guarded([this, id = item->id] {
            // Looked up after the delay, so an action removed in the meantime is not run.
            const Action* action = document().action(id);
            if (!action) {
                return;
            }
            // Action and context are captured by value, since the worker must not read the live
            // document. The guard holds the owner for as long as the closure's body runs.
            worker_.post(guarded([this, action = *action, context = singleActionContext()] {
                runActionValue(action, context);
            }));
        }));
}

// The executor

const std::shared_ptr<ShortcutExecutor>& RunService::executor() {
    if (!executor_) {
        executor_ = ShortcutExecutor::create(pluginRunner_, platform_, loop_, worker_);
        // The executor wants its callbacks before its first run, so they are installed as it
        // is made rather than at the next start.
        installExecutorCallbacks(*executor_);
    }
    return executor_;
}

void RunService::installExecutorCallbacks(ShortcutExecutor& executor) {
    // The executor delivers errors on the main loop, so the handler may read the document
    // directly.
    executor.onError = guarded([this](EntityID shortcutID, const std::string& message) {
        executorFailed(shortcutID, message);
    });
    // The worker may call these after the engine has gone: they reach the service only through
    // `owner`, and the loop, which outlives the engine, directly.
    executor.onReport = [owner = owner_, this, &loop = loop_](EntityID shortcutID,
                                                              const std::string& message) {
        // Reports come from the worker; the name is looked up where the document lives.
        const WallTime date = loop.clock().wallNow();
        // The time was taken before posting, so the entry carries the moment of the report and not
        // the moment the loop got round to it.
        loop.post([owner, this, shortcutID, message, date] {
            if (auto alive = owner.lock()) {
                hooks_.publishLog(
                    ActivityLogEntry::make(shortcutName(shortcutID), message, false, date));
            }
        });
    };
    executor.onShortcutWillRun = [owner = owner_, this, &loop = loop_](const Shortcut& shortcut) {
        auto record = [owner, this, shortcut](const RunOrigin& origin) {
            if (auto alive = owner.lock()) {
                recordShortcutRun(shortcut);
                hooks_.runStarted(shortcut, origin);
            }
        };
        // On the main loop the record is made at once, while startRun still has the origin set.
        // From another thread that member must not be read, so the run is posted as a plain
        // request.
        if (loop.isCurrent()) {
            auto alive = owner.lock();
            record(alive ? startingRunOrigin_ : RunOrigin{});
        } else {
            loop.post([record = std::move(record)] { record(RunOrigin{}); });
        }
    };
    executor.onShortcutDidRun =
        guarded([this](const Shortcut& shortcut, const ExecutionOutcome& outcome) {
            // A run cut short is no failure of the shortcut, but the user sees that it did not
            // end on its own.
            if (outcome.stopped) {
                // Only the stop is logged here; failures have already reached the log through
                // onError.
                hooks_.log(shortcut.name, ExecutionOutcome::kStoppedMessage, false);
            }
            hooks_.runFinished(shortcut, outcome);
        });
    // Debug lines come from any thread; the writer is a copy, so that no worker ever holds the
    // engine itself.
    executor.onDebugLine = [debugLog = debugLog_](const std::string& line) {
        debugLog.write(line);
    };
}

void RunService::startRun(const Shortcut& shortcut, RunOrigin origin, Completion completion) {
    // The origin must be set before execute(), which calls the will-run callback before it
    // returns, and is cleared afterwards so that it does not stick to a later run. The run works
    // on a snapshot, so edits made while it goes on do not reach it.
    startingRunOrigin_ = std::move(origin);
    executor()->execute(shortcut, document_.snapshot(), std::move(completion));
    startingRunOrigin_ = RunOrigin{};
}

std::string RunService::shortcutName(EntityID shortcutID) const {
    const Shortcut* shortcut = document().shortcut(shortcutID);
    // A run may outlast its shortcut in the document; its messages then appear under the fallback
    // name.
    return shortcut ? shortcut->name : kUnknownShortcutName;
}

// Logs at once, but calls the failure hook on a later turn. For the shortcut "Mail" and the
// message "Send: no network" the prompt says that "Mail" failed with "Send: no network" and asks
// how to fix it.
void RunService::executorFailed(EntityID shortcutID, const std::string& message) {
    const std::string name = shortcutName(shortcutID);
    hooks_.log(name, message, true);
    std::string prompt =
        "My shortcut \"" + name + "\" failed with this error: " + message + ". How can I fix it?";
    loop_.post(guarded([this, shortcutID, name, message, prompt = std::move(prompt)] {
        hooks_.shortcutFailed(shortcutID, name, message, prompt);
    }));
}

}  // namespace orvex
