// The engine's run requests (by identifier, by name, single actions, tests of one action), the
// engine-control commands, and its answers to the executor's callbacks.
#include <fmt/format.h>

#include <algorithm>
#include <set>

#include "engine/DesktopServiceNeeds.h"
#include "engine/NameMatching.h"
#include "engine/OXEngine.h"
#include "engine/RunRequester.h"
#include "platform/Accessibility.h"
#include "platform/AlertPresenter.h"
#include "platform/InputSynthesizer.h"
#include "plugins/PluginClassNames.h"
#include "plugins/actions/OrvexPlugin.h"

namespace orvex {
namespace {

// Takes run requests to the executor or the plug-in runner, keeps the run history and answers the
// executor's callbacks. A shortcut run by identifier first waits in pendingRunRequests_ for
// runRequestDelay, then passes through startPendingRun to startRun, while a link's run goes to
// startRun directly. Single actions bypass the executor and go to pluginRunner_. Posted tasks and
// callbacks that need the engine hold it weakly and lock it when they fire, so a late one finds
// nothing to act on.
std::string parameterNames(const Parameters& params) {
    std::vector<std::string> names;
    for (const auto& [key, value] : params) {
        names.push_back(key);
    }
    return fmt::format("{}", fmt::join(names, ","));
}

// Recognises steps that replay from the history, by plug-in class and parameters together. Both
// recording methods use it to keep such steps out of the history.
bool isHistoryControlAction(const Action& action) {
    return action.pluginClass == plugin_class::orvexControl &&
           OrvexPlugin::isHistoryControl(action.params);
}

}  // namespace

// Run requests

bool OXEngine::runShortcut(EntityID shortcutID, Completion completion) {
    // True means that the request was queued, not that the run has started. An unknown identifier
    // returns false without calling the completion; a missing desktop service returns false too,
    // but the completion hears of it later.
    const Shortcut* found = dataStore_.shortcut(shortcutID);
    if (!found) {
        debug(fmt::format("runShortcut(byID: {}) — shortcut not found!", shortcutID));
        return false;
    }
    // A copy, because the run starts after a delay and the document may have changed by then.
    const Shortcut shortcut = *found;
    debug(fmt::format("runShortcut: '{}' (actions={})", shortcut.name, shortcut.actions.size()));
    // This loop only writes debug lines: a reference to an action that is not found is noted and
    // does not hold up the run.
    for (const ActionReference& reference : shortcut.actions) {
        if (const Action* action = dataStore_.action(reference.id)) {
            debugDescribeAction("  action: ", *action);
        } else {
            debug(fmt::format("  action {} — NOT FOUND in dataStore!", reference.id));
        }
    }
    appendLog(shortcut.name, "Triggered manually", false);

    // The trigger line is already in the log, so a refused run shows two entries: that it was
    // asked for, and why it did not start.
    if (auto refusal = missingDesktopServices(shortcut)) {
        appendLog(shortcut.name, *refusal, true);
        // Posted rather than called here, so that the completion does not run inside the caller's
        // own call to runShortcut.
        loop_.post(
            [weak = weak_from_this(), refusal = *refusal, completion = std::move(completion)] {
                auto engine = weak.lock();
                if (!engine) {
                    return;
                }
                // Asking for the accessibility bus starts it where the session can.
                engine->platform_.accessibility->promptForTrust();
                if (completion) {
                    completion(ExecutionOutcome{.output = "", .error = refusal});
                }
            });
        return false;
    }

    // The run starts on the main loop after the delay; the executor moves the steps to its
    // worker. Until then the request waits among the pending ones, where a stop finds it: a stop
    // right after the request must end the run as surely as one a second later.
    const uint64_t token = ++lastRunRequestToken_;
    // The timer carries the token and the shortcut but not the completion. That stays in the
    // pending entry, where either the start or a stop can take it, so it is handed on once.
    TimerHandle timer =
        loop_.asyncAfter(runRequestDelay, [weak = weak_from_this(), token, shortcut] {
            if (auto engine = weak.lock()) {
                engine->startPendingRun(token, shortcut);
            }
        });
    // The entry keeps the timer's handle so that stopPendingRunRequests can cancel it.
    pendingRunRequests_.push_back(
        PendingRunRequest{token, shortcut.id, shortcut.name, timer, std::move(completion)});
    return true;
}

// The token finds the entry, since the same shortcut may be waiting more than once: two quick
// requests might hold tokens 5 and 6, and each timer starts only its own.
void OXEngine::startPendingRun(uint64_t token, const Shortcut& shortcut) {
    const auto pending =
        std::find_if(pendingRunRequests_.begin(), pendingRunRequests_.end(),
                     [token](const PendingRunRequest& request) { return request.token == token; });
    if (pending == pendingRunRequests_.end()) {
        return;  // stopped while it waited
    }
    // The completion is moved out first because erase destroys the entry. The entry goes before
    // startRun, so that a stop made from within the starting run no longer counts it as waiting.
    Completion completion = std::move(pending->completion);
    pendingRunRequests_.erase(pending);
    startRun(shortcut, RunOrigin{}, std::move(completion));
}

// With an identifier, only that shortcut's waiting requests are stopped; with nullopt, all of them
// are. If shortcuts 7, 9 and 7 are waiting, stopping 7 leaves 9 in the list and returns 2.
size_t OXEngine::stopPendingRunRequests(std::optional<EntityID> shortcutID) {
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
    // The list is put back before any completion is called: a completion may ask for a new run,
    // and an entry added earlier would be overwritten by this assignment.
    pendingRunRequests_ = std::move(waiting);
    // Each ends as a run stopped before it finished, so that whoever waits for it hears so.
    for (PendingRunRequest& request : stopped) {
        appendLog(request.shortcutName, ExecutionOutcome::kStoppedMessage, false);
        if (request.completion) {
            request.completion(ExecutionOutcome::stoppedWith(""));
        }
    }
    return stopped.size();
}

// An unknown name is passed over in silence, which is why handleOrvexControl looks the name up
// first. If several shortcuts share the name, the first in the document runs.
void OXEngine::runShortcut(const std::string& name) {
    if (const Shortcut* shortcut = shortcutNamed(name)) {
        runShortcut(shortcut->id);
    }
}

// The pointer leads into the document's own list, so it must not be kept across a change to that
// list.
const Shortcut* OXEngine::shortcutNamed(const std::string& name) const {
    for (const Shortcut& shortcut : dataStore_.shortcuts) {
        if (namesEqual(shortcut.name, name)) {
            return &shortcut;
        }
    }
    return nullptr;
}

// Only enabled steps that are still in the document count, so a disabled step cannot hold up a run
// over a service it would not use.
std::optional<std::string> OXEngine::missingDesktopServices(const Shortcut& shortcut) const {
    std::vector<Action> steps;
    for (const ActionReference& reference : shortcut.actions) {
        if (const Action* action = dataStore_.action(reference.id); action && reference.isEnabled) {
            steps.push_back(*action);
        }
    }
    const DesktopServiceNeeds needs = desktopServicesNeededBy(steps);
    DesktopServiceState state;
    // A service is queried only when some step needs it; otherwise its field in state keeps the
    // default.
    if (needs.input) {
        state.inputUnavailable = platform_.inputSynthesizer->unavailableReason();
    }
    if (needs.accessibilityBus) {
        state.accessibilityBusAnswers = platform_.accessibility->isTrusted();
    }
    return missingDesktopServiceMessage(needs, state);
}

void OXEngine::runAction(EntityID actionID) {
    if (const Action* action = dataStore_.action(actionID)) {
        runActionValue(*action, singleActionContext());
    }
}

// Reached both from runAction and, for a replay, from the worker. It therefore leaves the history
// to recordActionRun, which posts its change to the loop.
void OXEngine::runActionValue(const Action& action, const ActionContext& context) {
    recordActionRun(action);
    // The scope lasts until this method returns, so it covers the call to start but not a
    // completion that arrives afterwards.
    const RunRequester::Scope requester(RunRequester::Item::action(action.id));
    // The name is copied because the result may come after the action has left the document.
    auto completion = [weak = weak_from_this(), name = action.name](const PluginResult& result) {
        auto engine = weak.lock();
        if (!engine) {
            return;
        }
        if (const auto* success = result.as<PluginResult::Success>()) {
            engine->appendLog(name, "Menu action: " + success->output, false);
        } else if (const auto* failure = result.as<PluginResult::Failure>()) {
            engine->appendLog(name, "Menu action: " + failure->message, true);
        } else if (const auto* condition = result.as<PluginResult::Condition>()) {
            engine->appendLog(
                name,
                std::string("Menu action: condition is ") + (condition->value ? "true" : "false"),
                false);
        } else if (result.is<PluginResult::Done>()) {
            engine->appendLog(name, "Menu action: success", false);
        } else {
            // Reached by whatever result is not a success, failure, condition or done.
            engine->appendLog(name, "Menu action: stopped", false);
        }
    };
    pluginRunner_->start(action, context, std::move(completion));
}

void OXEngine::testSingleAction(const Action& action,
                                std::function<void(const PluginResult&)> completion) {
    debugDescribeAction("testSingleAction: ", action);
    recordActionRun(action);
    const RunRequester::Scope requester(RunRequester::Item::action(action.id));
    auto logged = [weak = weak_from_this(), name = action.name,
                   completion = std::move(completion)](const PluginResult& result) {
        // Unlike a menu run, a test logs a success without its output. The caller's completion
        // gets the whole result.
        if (auto engine = weak.lock()) {
            if (result.is<PluginResult::Success>() || result.is<PluginResult::Done>()) {
                engine->appendLog(name, "Test: success", false);
            } else if (result.is<PluginResult::Stop>()) {
                engine->appendLog(name, "Test: stopped", false);
            } else if (const auto* condition = result.as<PluginResult::Condition>()) {
                engine->appendLog(
                    name,
                    std::string("Test: condition is ") + (condition->value ? "true" : "false"),
                    false);
            } else if (const auto* failure = result.as<PluginResult::Failure>()) {
                engine->appendLog(name, "Test failed: " + failure->message, true);
            }
        }
        // Outside the engine check, so the caller gets the result even when the engine has gone
        // and nothing was logged.
        if (completion) {
            completion(result);
        }
    };
    pluginRunner_->start(action, singleActionContext(), std::move(logged));
}

// Describes an action run on its own, with no earlier result and no stop to watch. The platform is
// copied into a shared object, but the loop is a bare pointer and must outlive the action. Build
// the context on the loop, as runFromHistory does before it passes the work to the worker.
ActionContext OXEngine::singleActionContext() const {
    return ActionContext{
        .previousResult = "",
        .platform = std::make_shared<const Platform>(platform_),
        .loop = &loop_,
        .stop = nullptr,
        .document = documentSnapshot(),
    };
}

// Writes the parameters' keys and leaves out their values, so what was entered in an action does
// not reach the debug line.
void OXEngine::debugDescribeAction(const std::string& prefix, const Action& action) const {
    debug(prefix + "'" + action.name + "' class=" + action.pluginClass +
          " keys=" + parameterNames(action.params));
}

void OXEngine::recordActionRun(const Action& action) {
    if (isHistoryControlAction(action)) {
        return;
    }
    // Posted because the caller may be on the worker, while the history is changed on the loop.
    // Only the identifier travels, so a replay later looks up the action as it then stands.
    loop_.post([weak = weak_from_this(), id = action.id] {
        if (auto engine = weak.lock()) {
            engine->recordRun(ShortcutRunHistory::Item::action(id));
        }
    });
}

// Keeps the history as it stood before this item, together with the item, so that runFromHistory
// can take the record back. The copy must come before record, and only the latest one is kept.
void OXEngine::recordRun(ShortcutRunHistory::Item item) {
    beforeLastRecord_.emplace(item, runHistory_);
    runHistory_.record(item);
}

// A single history control among the steps, enabled or not, keeps the whole shortcut out of the
// history.
void OXEngine::recordShortcutRun(const Shortcut& shortcut) {
    for (const ActionReference& reference : shortcut.actions) {
        const Action* action = dataStore_.action(reference.id);
        if (action && isHistoryControlAction(*action)) {
            return;
        }
    }
    recordRun(ShortcutRunHistory::Item::shortcut(shortcut.id));
}

// Links

std::optional<std::string> OXEngine::handleLinkRunByName(const std::string& name) {
    // Links match with nameContains, looser than the namesEqual used elsewhere, and the first
    // match in document order wins. If “Open mail” is listed before “mail”, a link asking for
    // “mail” runs “Open mail”.
    for (const Shortcut& shortcut : dataStore_.shortcuts) {
        if (nameContains(shortcut.name, name)) {
            return handleLinkRunByID(shortcut.id);
        }
    }
    return std::nullopt;
}

std::optional<std::string> OXEngine::handleLinkRunByID(EntityID shortcutID) {
    const Shortcut* found = dataStore_.shortcut(shortcutID);
    if (!found) {
        return std::nullopt;
    }
    // A copy: the run may change the document the reference points into.
    const Shortcut shortcut = *found;
    appendLog(shortcut.name, kTriggeredByLinkMessage, false);
    // Starts at once, without waiting among the pending requests. The link origin travels with the
    // run as far as onShortcutRunStarted.
    startRun(shortcut, RunOrigin{.kind = RunOrigin::Kind::link});
    return shortcut.name;
}

// True means that a shortcut matched, whether or not it had anything to stop. Only the first match
// is stopped.
bool OXEngine::handleLinkStopByName(const std::string& name) {
    for (const Shortcut& shortcut : dataStore_.shortcuts) {
        if (nameContains(shortcut.name, name)) {
            stopShortcutRuns(shortcut.id);
            return true;
        }
    }
    return false;
}

// Stopping runs

size_t OXEngine::stopAllRuns() {
    // Counted before forceStop, which ends the very runs being counted. With two in flight and
    // three waiting, the result is 5.
    const size_t inFlight = executor()->runningShortcutIDs().size();
    executor()->forceStop();
    return inFlight + stopPendingRunRequests(std::nullopt);
}

size_t OXEngine::stopShortcutRuns(EntityID shortcutID) {
    const size_t inFlight = executor()->stopRuns(shortcutID);
    return inFlight + stopPendingRunRequests(shortcutID);
}

bool OXEngine::stopShortcutRuns(const std::string& name) {
    // A set, because several shortcuts may share one name and all of them are meant.
    std::set<EntityID> named;
    for (const Shortcut& shortcut : dataStore_.shortcuts) {
        if (namesEqual(shortcut.name, name)) {
            named.insert(shortcut.id);
        }
    }
    // A run keeps the shortcut it started with: one renamed or taken out of the document since
    // (a reload, a skill's uninstall) is still found by the name it ran under.
    const size_t running = executor()->stopRunsOf([&](const Shortcut& shortcut) {
        return named.contains(shortcut.id) || namesEqual(shortcut.name, name);
    });
    // True also when the name is in the document but nothing was running, so the caller reports an
    // unknown name only if neither the document nor a run knew it.
    return !named.empty() || running > 0;
}

// To be asked before confirmExternalRun, which presents its alert without checking this itself.
bool OXEngine::canConfirmExternalRun() const {
    return platform_.alertPresenter->canAsk();
}

void OXEngine::confirmExternalRun(const std::string& description, std::function<void(bool)> reply) {
    // Posting puts the alert on the loop whichever thread asks. The description and reply are
    // copied on into the alert's handler, since this task ends before the user answers.
    loop_.post([weak = weak_from_this(), description, reply = std::move(reply)] {
        auto engine = weak.lock();
        if (!engine) {
            return;
        }
        AlertRequest request{
            .messageText = "Allow external link to control Orvex?",
            .informativeText =
                "An external app or page asked Orvex to " + description + ". Allow this?",
            .buttonTitles = {"Allow", "Deny"},
            .style = AlertStyle::warning,
        };
        // The answer is the user's decision about what other programs may do: both are kept in
        // the activity log, so that a link refused is seen as well as one allowed.
        engine->platform_.alertPresenter->present(
            request, [weak, description, reply](const AlertResponse& answer) {
                // Follows the order of buttonTitles: "Allow" is 0 and gives true, "Deny" is 1 and
                // gives false. Reordering the titles would turn the answer round.
                const bool allowed = answer.buttonIndex == 0;
                if (auto engine = weak.lock()) {
                    engine->appendLog(kLinkLogName,
                                      std::string(allowed ? "Allowed" : "Denied") +
                                          " a link's request to " + description,
                                      false);
                }
                if (reply) {
                    reply(allowed);
                }
            });
    });
}

// Control commands

bool OXEngine::handleOrvexControl(const std::string& command,
                                  const std::optional<std::string>& shortcutName,
                                  std::optional<ShortcutRunHistory::Item> requester) {
    if (command == "toggleEngine") {
        if (isRunning()) {
            stop();
        } else {
            start();
        }
    } else if (command == "lastAction" || command == "previousAction") {
        const std::ptrdiff_t index = command == "lastAction" ? 0 : 1;
        // The history is read and changed in a later task on the loop, not in the middle of the
        // step that sent the command.
        loop_.post([weak = weak_from_this(), index, requester] {
            if (auto engine = weak.lock()) {
                engine->runFromHistory(index, requester);
            }
        });
    } else if (command == "testEdited") {
        // The identifier may outlive its shortcut, so it must also still be found in the document.
        if (editedShortcutID_ && dataStore_.shortcut(*editedShortcutID_)) {
            runShortcut(*editedShortcutID_);
        } else {
            appendLog(kControlLogName, "Select a shortcut in the editor first.", true);
        }
    } else if (command == "runByName") {
        if (!shortcutName || shortcutName->empty()) {
            return true;
        }
        // Checked here because the run by name reports nothing when the name is unknown. A true
        // result says only that the name was found: the run itself may still be refused.
        if (!shortcutNamed(*shortcutName)) {
            appendLog(kControlLogName, "No shortcut named “" + *shortcutName + "”.", true);
            return false;
        }
        runShortcut(*shortcutName);
    } else if (command == "stopAll") {
        stopAllRuns();
    } else if (command == "stopByName") {
        if (!shortcutName || shortcutName->empty()) {
            return true;
        }
        if (!stopShortcutRuns(*shortcutName)) {
            appendLog(kControlLogName, "No shortcut named “" + *shortcutName + "”.", true);
            return false;
        }
    }
    return true;
}

// Index 0 means the newest run apart from the requester's, and index 1 the one before it. A
// shortcut goes back through runShortcut and its checks; an action waits out the same delay and
// then runs on the worker.
void OXEngine::runFromHistory(std::ptrdiff_t index,
                              std::optional<ShortcutRunHistory::Item> requester) {
    // A replay is a history control however its command was spelled: the run that asked for it
    // leaves the history as it found it, and is never what gets replayed, so that it cannot
    // replay itself forever.
    if (requester && beforeLastRecord_ && beforeLastRecord_->first == *requester &&
        runHistory_.item(0) == requester) {
        // Done only while the requester is both the last item recorded and the newest in the
        // history. The saved copy is then dropped, so that it cannot be restored a second time
        // over later runs.
        runHistory_ = beforeLastRecord_->second;
        beforeLastRecord_.reset();
    }
    ShortcutRunHistory candidates(runHistory_.limit());
    const auto& items = runHistory_.items();
    // The items stand newest first, so they are recorded from the back to keep their order. With
    // R, B, A in the history and R asking, the candidates are B, A: index 0 gives B and index 1
    // gives A. Without a requester, nothing is left out.
    for (auto item = items.rbegin(); item != items.rend(); ++item) {
        if (*item != requester) {
            candidates.record(*item);
        }
    }
    const std::optional<ShortcutRunHistory::Item> item = candidates.item(index);
    if (!item) {
        appendLog(kControlLogName,
                  index == 0 ? "No recently run shortcut. Run another shortcut first, then try "
                               "again."
                             : "No previous shortcut.",
                  true);
        return;
    }
    if (item->kind == ShortcutRunHistory::Item::Kind::shortcut) {
        runShortcut(item->id);
        return;
    }
    // The action is looked up on the main loop, which owns the document, and runs on the worker,
    // where waiting for the plug-in blocks nobody.
    loop_.asyncAfter(runRequestDelay, [weak = weak_from_this(), id = item->id] {
        auto engine = weak.lock();
        if (!engine) {
            return;
        }
        // Looked up after the delay, so an action deleted meanwhile is dropped without a log line.
        const Action* action = engine->dataStore_.action(id);
        if (!action) {
            return;
        }
        // The action and its context are copied while still on the loop, so the worker does not
        // read the live document.
        engine->worker().post([weak, action = *action, context = engine->singleActionContext()] {
            if (auto engine = weak.lock()) {
                engine->runActionValue(action, context);
            }
        });
    });
}

// Executor callbacks

void OXEngine::installExecutorCallbacks(ShortcutExecutor& executor) {
    executor.onError = [weak = weak_from_this()](EntityID shortcutID, const std::string& message) {
        if (auto engine = weak.lock()) {
            engine->executorFailed(shortcutID, message);
        }
    };
    // The loop is captured by reference and must outlive this callback, while the engine may go
    // away before it.
    executor.onReport = [weak = weak_from_this(), &loop = loop_](EntityID shortcutID,
                                                                 const std::string& message) {
        // Reports come from the worker; the name is looked up where the document lives.
        const WallTime date = loop.clock().wallNow();
        // The date was taken when the report arrived, so the entry shows that time however long
        // this task waits its turn.
        loop.post([weak, shortcutID, message, date] {
            if (auto engine = weak.lock()) {
                engine->publishLogEntry(
                    LogEntry::make(engine->shortcutName(shortcutID), message, false, date));
            }
        });
    };
    executor.onShortcutWillRun = [weak = weak_from_this(),
                                  &loop = loop_](const Shortcut& shortcut) {
        auto record = [weak, shortcut](const RunOrigin& origin) {
            if (auto engine = weak.lock()) {
                engine->recordShortcutRun(shortcut);
                if (engine->onShortcutRunStarted) {
                    engine->onShortcutRunStarted(shortcut, origin);
                }
            }
        };
        // On the loop, this call can come from inside startRun, while startingRunOrigin_ still
        // holds the run's origin. From another thread that member must not be read, so the record
        // is posted with a default origin.
        if (loop.isCurrent()) {
            auto engine = weak.lock();
            record(engine ? engine->startingRunOrigin_ : RunOrigin{});
        } else {
            loop.post([record = std::move(record)] { record(RunOrigin{}); });
        }
    };
    executor.onShortcutDidRun = [weak = weak_from_this()](const Shortcut& shortcut,
                                                          const ExecutionOutcome& outcome) {
        auto engine = weak.lock();
        if (!engine) {
            return;
        }
        // A run cut short is no failure of the shortcut, but the user sees that it did not end
        // on its own.
        if (outcome.stopped) {
            engine->appendLog(shortcut.name, ExecutionOutcome::kStoppedMessage, false);
        }
        // Called for every outcome, stopped runs included; the listener tells them apart by the
        // outcome.
        if (engine->onShortcutRunFinished) {
            engine->onShortcutRunFinished(shortcut, outcome);
        }
    };
    // Debug lines come from any thread; the writer is a copy, so that no worker ever holds the
    // engine itself.
    executor.onDebugLine = [debugLog = debugLog_](const std::string& line) {
        debugLog.write(line);
    };
}

void OXEngine::startRun(const Shortcut& shortcut, RunOrigin origin,
                        ShortcutExecutor::Completion completion) {
    // The origin is lent to onShortcutWillRun through this member for the length of execute.
    // Clearing it afterwards keeps a later run from passing as, say, a link's.
    startingRunOrigin_ = std::move(origin);
    executor()->execute(shortcut, documentSnapshot(), std::move(completion));
    startingRunOrigin_ = RunOrigin{};
}

// A shortcut may leave the document while its run goes on, and its messages then appear under the
// fallback name.
std::string OXEngine::shortcutName(EntityID shortcutID) const {
    const Shortcut* shortcut = dataStore_.shortcut(shortcutID);
    return shortcut ? shortcut->name : kUnknownShortcutName;
}

void OXEngine::executorFailed(EntityID shortcutID, const std::string& message) {
    // Looked up once, before posting, so that the log, the prompt and the callback all give the
    // same name even if the shortcut is renamed in between.
    const std::string name = shortcutName(shortcutID);
    appendLog(name, message, true);
    std::string prompt =
        "My shortcut \"" + name + "\" failed with this error: " + message + ". How can I fix it?";
    loop_.post([weak = weak_from_this(), shortcutID, name, message, prompt = std::move(prompt)] {
        auto engine = weak.lock();
        if (!engine) {
            return;
        }
        // Stored before the callback, so that a listener which reads the prompt finds the one for
        // this error. A later failure replaces it.
        engine->pendingCoachPrompt_ = prompt;
        if (engine->onShortcutExecutionError) {
            engine->onShortcutExecutionError(shortcutID, name, message);
        }
    });
}

}  // namespace orvex
