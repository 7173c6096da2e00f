/*
 * Runs shortcuts as a state machine: resume() takes a Run from phase to phase on the worker until
 * it has to wait for an action, a delay or an alert, and a task posted later picks it up at the
 * phase stored in it. execute() lists the run and posts it; finishRun() takes it off the list and
 * reports the outcome on the main loop. Stops come from any thread as flags and a signal, which
 * the phases check between steps. A phase must store its successor before it suspends, because the
 * run may be resumed on another thread before the suspending call has returned.
 */
#include "engine/ShortcutExecutor.h"

#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

#include "engine/RunRequester.h"
#include "platform/Pasteboard.h"
#include "platform/Platform.h"
#include "plugins/actions/TypeTextPlugin.h"

namespace orvex {
namespace {

// How much of an output a report may carry, in user-perceived characters.
constexpr int32_t kReportedOutputLimit = 2000;

// The first `limit` user-perceived characters of a UTF-8 text, never cutting a character apart.
std::string firstCharacters(const std::string& text, int32_t limit) {
    const icu::UnicodeString unicode = icu::UnicodeString::fromUTF8(text);
    // The length counts UTF-16 units, and a user-perceived character takes at least one, so a text
    // this short cannot exceed the limit and needs no break iterator.
    if (unicode.length() <= limit) {
        return text;
    }
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> characters(
        icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    int32_t end = 0;
    if (U_FAILURE(status)) {
        // Without a break iterator the limit counts code points, which keeps surrogate pairs
        // whole.
        end = unicode.moveIndex32(0, limit);
    } else {
        characters->setText(unicode);
        end = characters->first();
        // Steps from boundary to boundary. For an "e" with a separate combining accent followed by
        // "ab" and a limit of 2, the boundaries are 0, 2, 3 and 4; the loop ends at 3 and keeps
        // the accented letter and the "a".
        for (int32_t count = 0; count < limit; ++count) {
            const int32_t next = characters->next();
            if (next == icu::BreakIterator::DONE) {
                // The text had more units than the limit but not more characters, so it is
                // returned whole. Two accented letters of two units each do this with a limit of
                // 3.
                return text;
            }
            end = next;
        }
    }
    std::string prefix;
    unicode.tempSubString(0, end).toUTF8String(prefix);
    return prefix;
}

// Gives the keys without their values, for debug lines; no parameters give an empty string.
std::string joinedKeys(const Parameters& params) {
    std::string keys;
    for (const auto& [key, value] : params) {
        if (!keys.empty()) {
            keys += ",";
        }
        keys += key;
    }
    return keys;
}

}  // namespace

// One run of one shortcut, carried from phase to phase and from thread to thread. Only the
// thread currently advancing the run touches it; each hand-over goes through a queue.
struct ShortcutExecutor::Run {
    // Who goes on with the run after an action was started: the starter, when the action
    // completed before start returned, else the completion, which hands the run to the worker.
    enum class Handover { starting, completed, waiting };
    // A step goes from repetition through stepResult, routeOutput, applyPolicy and
    // finishRepetition back to repetition until its count is reached, then through finishStep to
    // nextStep. The phase typedResult comes in only when the output is typed. After the last step
    // finishChain leads to startChain again or to finish.
    enum class Phase {
        startChain,
        nextStep,
        repetition,
        stepResult,
        routeOutput,
        typedResult,
        applyPolicy,
        finishRepetition,
        finishStep,
        finishChain,
        finish,
    };

    // A copy, so the run keeps the name, steps and counts it started with whatever happens to the
    // document.
    Shortcut shortcut;
    // The document as it was when the run was requested; the steps look their actions up here.
    std::shared_ptr<const DataStore> dataStore;
    Completion completion;
    // The phase to carry out next, which is where a suspended run goes on.
    Phase phase = Phase::startChain;

    // A stop from outside (forceStop(), stopRuns()), from any thread; the run then reports
    // itself stopped. The signal tells the action in progress, so that one that waits gives up.
    std::atomic<bool> stopRequested{false};
    std::shared_ptr<StopSignal> stopSignal;
    // The run's own steps ended it (a stopping policy, a stop result, "Stop" in the question).
    std::atomic<bool> endRequested{false};
    // Either flag ends the steps, but only stopRequested makes finishRun report the run as
    // stopped.
    bool shouldStop() const { return stopRequested || endRequested; }

    // Whole-shortcut repetition.
    int64_t chainRuns = 0;
    // Taken from the latest chain run that finished; earlier ones are overwritten.
    ExecutionOutcome outcome{};

    // The chain in progress.
    std::vector<ActionReference> steps{};
    // Counts within steps, which leaves out disabled ones, so it can differ from the position in
    // the shortcut.
    size_t index = 0;
    // What the next action sees as the previous result. A failure or a result without output
    // leaves it as it was.
    std::string previousOutput{};
    // The latest error of the chain. A later success does not clear it, so a chain that goes on
    // after a failure still ends with the error.
    std::optional<std::string> error{};

    // The step in progress: its action, how often it runs (-1 until stopped), the wait after
    // each run, how often it has run, and whether its last condition came out false.
    Action action{};
    int64_t repetitions = 1;
    Duration delay{};
    int64_t repetitionsDone = 0;
    bool lastConditionFalse = false;

    // The action started last: where its completion is, and what it brought.
    std::atomic<Handover> handover{Handover::starting};
    // Written by the completion before it changes handover, and read by the side that goes on
    // after it has seen that change.
    std::optional<PluginResult> actionResult{};

    // What the repetition that just ran still has to do.
    std::optional<std::string> outputToRoute{};
    // Empty after a stop result, for which no policy applies.
    std::optional<StepPolicy> policy{};
    std::optional<std::string> errorToReport{};
};

std::shared_ptr<ShortcutExecutor> ShortcutExecutor::create(
    std::shared_ptr<PluginRunner> pluginRunner, const Platform& platform, RunLoop& mainLoop,
    Executor& worker) {
    // The object must be owned by a shared_ptr from the start: the closures posted here use
    // weak_from_this(), and without an owner they would find nothing and do nothing.
    return std::shared_ptr<ShortcutExecutor>(
        new ShortcutExecutor(std::move(pluginRunner), platform, mainLoop, worker));
}

ShortcutExecutor::ShortcutExecutor(std::shared_ptr<PluginRunner> pluginRunner,
                                   const Platform& platform, RunLoop& mainLoop, Executor& worker)
    : pluginRunner_(std::move(pluginRunner)),
      platform_(std::make_shared<const Platform>(platform)),
      pasteboard_(platform.pasteboard),
      alertPresenter_(platform.alertPresenter),
      mainLoop_(mainLoop),
      worker_(worker) {}

ExecutionState ShortcutExecutor::state() const {
    std::lock_guard lock(stateMutex_);
    return state_;
}

void ShortcutExecutor::setState(const ExecutionState& state) {
    {
        std::lock_guard lock(stateMutex_);
        state_ = state;
    }
    // Called after the lock is released, so that the callback may ask for state() itself.
    if (onStateChanged) {
        onStateChanged(state);
    }
}

void ShortcutExecutor::debug(const std::string& line) const {
    if (onDebugLine) {
        onDebugLine(line);
    }
}

// Calls back directly on the thread that advances the run, unlike postError, so the receiver has
// to move to the main loop itself.
void ShortcutExecutor::report(EntityID shortcutID, const std::string& message) const {
    if (onReport) {
        onReport(shortcutID, message);
    }
}

// Errors are delivered on the main loop. The closure holds the executor weakly, so an error that
// arrives after it has gone is dropped.
void ShortcutExecutor::postError(EntityID shortcutID, std::string message) {
    mainLoop_.post([weak = weak_from_this(), shortcutID, message = std::move(message)] {
        auto self = weak.lock();
        if (self && self->onError) {
            self->onError(shortcutID, message);
        }
    });
}

void ShortcutExecutor::execute(const Shortcut& shortcut, DataStore dataStore,
                               Completion completion) {
    execute(shortcut, std::make_shared<const DataStore>(std::move(dataStore)),
            std::move(completion));
}

void ShortcutExecutor::execute(const Shortcut& shortcut, std::shared_ptr<const DataStore> dataStore,
                               Completion completion) {
    if (state().isRunning()) {
        // The earlier run is not cancelled: both go on, sharing the stop flag and the state.
        debug("executor: WARNING — still running, forcing reset to execute '" + shortcut.name +
              "'");
    }
    {
        std::lock_guard lock(stateMutex_);
        state_ = ExecutionState::running(shortcut.id, 0);
    }
    shouldStop_ = false;
    if (onStateChanged) {
        onStateChanged(ExecutionState::running(shortcut.id, 0));
    }
    // Called on the caller's thread before the run is queued, so whatever the callback posts to
    // the main loop stands ahead of anything the run's steps post.
    if (onShortcutWillRun) {
        onShortcutWillRun(shortcut);
    }

    auto run = std::make_shared<Run>();
    run->shortcut = shortcut;
    run->dataStore = std::move(dataStore);
    run->completion = std::move(completion);
    run->stopSignal = StopSignal::create(mainLoop_);
    {
        // The run is listed before the worker gets it, so that a stop in between finds it. The
        // list also keeps a suspended run alive while its action holds it weakly.
        std::lock_guard lock(runsMutex_);
        runs_.push_back(run);
    }
    worker_.post([weak = weak_from_this(), run] {
        auto self = weak.lock();
        if (!self) {
            return;
        }
        // A negative count runs nothing; a stop that came before the worker picked the run up
        // is noticed by the first chain run before any step.
        run->phase = run->shortcut.repeatCount < 0 ? Run::Phase::finish : Run::Phase::startChain;
        self->resume(run);
    });
}

void ShortcutExecutor::forceStop() {
    {
        std::lock_guard lock(stateMutex_);
        state_ = ExecutionState::stopped();
    }
    shouldStop_ = true;
    {
        std::lock_guard lock(runsMutex_);
        for (const auto& run : runs_) {
            // The flag is set before the signal, so a run whose waiting action is woken by the
            // signal already sees that it should stop. The runs stay listed until they finish on
            // their own.
            run->stopRequested = true;
            run->stopSignal->requestStop();
        }
    }
    if (onStateChanged) {
        onStateChanged(ExecutionState::stopped());
    }
}

size_t ShortcutExecutor::stopRuns(EntityID shortcutID) {
    size_t stopped = 0;
    std::lock_guard lock(runsMutex_);
    for (const auto& run : runs_) {
        // The exchange lets a run be counted once: with two runs of the shortcut, one of them
        // already stopping, the result is 1.
        if (run->shortcut.id == shortcutID && !run->stopRequested.exchange(true)) {
            run->stopSignal->requestStop();
            stopped += 1;
        }
    }
    return stopped;
}

// Counts matching runs even when they are already stopping, so a caller can tell that the shortcut
// was running. The predicate is called with the list locked and must not call back into the
// executor.
size_t ShortcutExecutor::stopRunsOf(const std::function<bool(const Shortcut&)>& which) {
    size_t matched = 0;
    std::lock_guard lock(runsMutex_);
    for (const auto& run : runs_) {
        if (!which(run->shortcut)) {
            continue;
        }
        matched += 1;
        if (!run->stopRequested.exchange(true)) {
            run->stopSignal->requestStop();
        }
    }
    return matched;
}

std::vector<EntityID> ShortcutExecutor::runningShortcutIDs() const {
    std::vector<EntityID> ids;
    std::lock_guard lock(runsMutex_);
    for (const auto& run : runs_) {
        // One entry for each run, so a shortcut running twice appears twice, and a stopped run
        // appears until it has finished.
        ids.push_back(run->shortcut.id);
    }
    return ids;
}

// Loops instead of letting phases call each other, so a long chain of actions that complete at
// once does not deepen the stack. Once a phase reports that it suspended, the run may already
// belong to another thread and must not be touched here.
void ShortcutExecutor::resume(const std::shared_ptr<Run>& run) {
    using Phase = Run::Phase;
    for (;;) {
        switch (run->phase) {
            case Phase::startChain:
                startChain(*run);
                break;
            case Phase::nextStep:
                startNextStep(*run);
                break;
            case Phase::repetition:
                if (runRepetition(run) == Suspension::suspended) {
                    return;
                }
                break;
            case Phase::stepResult:
                // The reference stays valid through the call, since the stored result is not
                // replaced until another action starts.
                takeResult(*run, *run->actionResult);
                break;
            case Phase::routeOutput:
                if (routeOutput(run) == Suspension::suspended) {
                    return;
                }
                break;
            case Phase::typedResult:
                // A failure to type is reported but changes neither the step's result nor its
                // policy, which was chosen from the action's own result.
                if (const auto* failure = run->actionResult->as<PluginResult::Failure>()) {
                    postError(run->shortcut.id, "Could not type result: " + failure->message);
                }
                run->phase = Phase::applyPolicy;
                break;
            case Phase::applyPolicy:
                if (applyPolicy(run) == Suspension::suspended) {
                    return;
                }
                break;
            case Phase::finishRepetition:
                if (finishRepetition(run) == Suspension::suspended) {
                    return;
                }
                break;
            case Phase::finishStep:
                finishStep(*run);
                break;
            case Phase::finishChain:
                if (finishChain(run) == Suspension::suspended) {
                    return;
                }
                break;
            case Phase::finish:
                finishRun(run);
                return;
        }
    }
}

void ShortcutExecutor::startChain(Run& run) {
    // A stop during the pause between two chain runs ends the repetition; the output stays
    // that of the chain run before the pause.
    if (run.shouldStop()) {
        run.phase = Run::Phase::finish;
        return;
    }
    run.steps.clear();
    // Built afresh for each chain run from the enabled steps, so disabled ones take no index and
    // are not what a false condition skips.
    for (const ActionReference& reference : run.shortcut.actions) {
        if (reference.isEnabled) {
            run.steps.push_back(reference);
        }
    }
    debug("executor: runActionChain '" + run.shortcut.name + "' — " +
          std::to_string(run.steps.size()) + " active actions");
    run.index = 0;
    // Each chain run starts without a previous result or error; nothing is carried over from the
    // one before.
    run.previousOutput.clear();
    run.error.reset();
    run.phase = Run::Phase::nextStep;
}

void ShortcutExecutor::startNextStep(Run& run) {
    if (run.index >= run.steps.size() || run.shouldStop()) {
        run.phase = Run::Phase::finishChain;
        return;
    }
    const ActionReference& reference = run.steps[run.index];
    const Action* action = run.dataStore->action(reference.id);
    if (action == nullptr) {
        debug("executor: action " + description(reference.id) + " NOT FOUND in dataStore");
        std::string message = "Action " + description(reference.id) + " not found";
        postError(run.shortcut.id, message);
        run.error = std::move(message);
        // The phase is still nextStep, so the loop moves straight on to the following step. A
        // missing action costs the run an error but does not end it.
        run.index += 1;
        return;
    }
    run.action = *action;
    debug("executor: action[" + std::to_string(run.index) + "] '" + action->name +
          "' class=" + action->pluginClass + " keys=" + joinedKeys(action->params));
    // Progress is published from the main loop, so it may lag behind the worker. The index counts
    // enabled steps from 0.
    mainLoop_.post([weak = weak_from_this(), shortcutID = run.shortcut.id,
                    index = static_cast<int64_t>(run.index)] {
        if (auto self = weak.lock()) {
            self->setState(ExecutionState::running(shortcutID, index));
        }
    });

    // A stored count of -1 repeats until the shortcut stops; 0 and 1 both mean one run. Counts
    // below -1 have no meaning of their own and run once too.
    run.repetitions = 1;
    run.delay = Duration::zero();
    if (reference.repeat) {
        run.repetitions =
            reference.repeat->count == -1 ? -1 : std::max<int64_t>(reference.repeat->count, 1);
        run.delay = durationFromSeconds(reference.repeat->delay);
    }
    run.repetitionsDone = 0;
    run.lastConditionFalse = false;
    run.phase = Run::Phase::repetition;
}

ShortcutExecutor::Suspension ShortcutExecutor::runRepetition(const std::shared_ptr<Run>& run) {
    // A negative count never finishes here. With a count of 3 the action starts while 0, 1 and 2
    // repetitions are done, and the step ends on the fourth visit.
    const bool finished = run->repetitions >= 0 && run->repetitionsDone >= run->repetitions;
    if (finished || run->shouldStop()) {
        run->phase = Run::Phase::finishStep;
        return Suspension::none;
    }
    run->repetitionsDone += 1;
    // Set before the action starts: a completion on another thread may have the worker resume the
    // run before startAction returns.
    run->phase = Run::Phase::stepResult;
    // Names the shortcut as requester while the plug-in runs, so a replay command inside it can
    // leave this shortcut out.
    const RunRequester::Scope requester(RunRequester::Item::shortcut(run->shortcut.id));
    return startAction(run, run->action, ActionInput::templated);
}

// Starts an action and settles who goes on with the run. An action that completes during the call
// lets this thread continue; a later completion posts the run to the worker.
ShortcutExecutor::Suspension ShortcutExecutor::startAction(const std::shared_ptr<Run>& run,
                                                           const Action& action,
                                                           ActionInput input) {
    // The old result and handover are cleared before the start, because the completion may come
    // before the start call returns.
    run->actionResult.reset();
    run->handover = Run::Handover::starting;
    const ActionContext context{
        .previousResult = run->previousOutput,
        .platform = platform_,
        .loop = &mainLoop_,
        .stop = run->stopSignal,
        .document = run->dataStore,
    };
    // The completion holds the run weakly: the executor's list of runs keeps it, and an action
    // that keeps its completion in a timer of the loop must not keep the run alive with it.
    ActionCompletion completion = [weak = weak_from_this(),
                                   weakRun = std::weak_ptr<Run>(run)](PluginResult result) {
        auto run = weakRun.lock();
        if (!run) {
            return;
        }
        // The result is stored before the exchange, which hands it to whichever side goes on. If
        // the starter is still inside its call, nothing is posted and the starter picks the result
        // up.
        run->actionResult = std::move(result);
        if (run->handover.exchange(Run::Handover::completed) == Run::Handover::waiting) {
            if (auto self = weak.lock()) {
                self->worker_.post(self->resumption(run));
            }
        }
    };
    if (input == ActionInput::templated) {
        pluginRunner_->start(action, context, std::move(completion));
    } else {
        pluginRunner_->startRaw(action, context, std::move(completion));
    }
    // Both sides exchange, so exactly one of them sees that the other came first. If the
    // completion was earlier, this reads completed and the loop goes on; if not, it leaves waiting
    // behind, and the completion finds that and posts the resumption.
    return run->handover.exchange(Run::Handover::waiting) == Run::Handover::completed
               ? Suspension::none
               : Suspension::suspended;
}

// Sorts the result into what later phases need: the output to route, the policy to apply and the
// error to report.
void ShortcutExecutor::takeResult(Run& run, const PluginResult& result) {
    debug("executor: result for '" + run.action.name + "' → " + result.description());

    // Without settings of its own a step continues after a success and stops after a failure.
    const StepCompletion completion = run.steps[run.index].completion.value_or(StepCompletion{});
    run.phase = Run::Phase::routeOutput;
    if (const auto* success = result.as<PluginResult::Success>()) {
        run.previousOutput = success->output;
        run.outputToRoute = success->output;
        run.policy = completion.onSuccess;
    } else if (const auto* condition = result.as<PluginResult::Condition>()) {
        // A condition passes "true" or "false" to the next step but has no output to route. It
        // counts as a success for the policy even when it is false.
        run.previousOutput = condition->value ? "true" : "false";
        // Overwritten by each repetition that yields a condition, so the last one decides whether
        // the next step is skipped.
        run.lastConditionFalse = !condition->value;
        run.policy = completion.onSuccess;
    } else if (const auto* failure = result.as<PluginResult::Failure>()) {
        std::string message = run.action.name + ": " + failure->message;
        run.error = message;
        run.policy = completion.onFailure;
        // Kept until finishRepetition, so the failure is reported after its policy has been
        // applied, including any question to the user.
        run.errorToReport = std::move(message);
    } else if (result.is<PluginResult::Done>()) {
        // There is no output, so the next step still sees the result of an earlier one.
        run.policy = completion.onSuccess;
    } else {
        // A stop result ends the run from within; with no policy or output set, the following
        // phases pass straight through.
        run.endRequested = true;
    }
}

ShortcutExecutor::Suspension ShortcutExecutor::routeOutput(const std::shared_ptr<Run>& run) {
    // The default successor, set before any branch can suspend; typing replaces it below.
    run->phase = Run::Phase::applyPolicy;
    if (!run->outputToRoute) {
        return Suspension::none;
    }
    const std::string output = std::move(*run->outputToRoute);
    // Moving from the string leaves the optional engaged, so it is reset to keep the output from
    // being routed again.
    run->outputToRoute.reset();

    const auto found = run->action.params.find("outputDestination");
    const std::string* named =
        found != run->action.params.end() ? found->second.stringValue() : nullptr;
    // A missing destination, or one that is not a string, means that the output just goes to the
    // next step.
    const std::string destination = named ? *named : "next";

    if (destination == "clipboard") {
        if (pasteboard_) {
            // A clipboard that cannot be written is reported like a result that cannot be typed;
            // the run goes on, since the output still reaches the next step.
            try {
                // Waits for the main loop, so the clipboard holds the text before the next step
                // runs, and the reference to the local output stays valid.
                mainLoop_.sync([this, &output] { pasteboard_->writeString(output); });
            } catch (const PasteboardError& error) {
                postError(run->shortcut.id,
                          std::string("Could not copy result to clipboard: ") + error.what());
            }
        }
    } else if (destination == "type") {
        // The typing action overwrites actionResult, so the run needs a phase of its own for that
        // result. The policy of the step is already stored.
        run->phase = Run::Phase::typedResult;
        // The output goes through startRaw, so text that looks like a placeholder is typed as it
        // stands.
        return startAction(run, TypeTextPlugin::resultAction(output), ActionInput::asStored);
    } else if (destination == "report") {
        // Only the report is shortened; the next step still gets the whole output.
        report(run->shortcut.id, "Result from " + run->action.name + ": " +
                                     firstCharacters(output, kReportedOutputLimit));
    } else if (destination == "alert") {
        // The run waits for the user to close the alert, as a modal alert holds its caller.
        resumeAfterAlert(run, AlertRequest{run->action.name, output, {"OK"}},
                         [](const AlertResponse&) {});
        return Suspension::suspended;
    } else if (destination != "none" && destination != "next") {
        // An unknown name is noted in the debug log and treated like "next".
        debug("executor: unknown output destination '" + destination + "'");
    }
    return Suspension::none;
}

ShortcutExecutor::Suspension ShortcutExecutor::applyPolicy(const std::shared_ptr<Run>& run) {
    // Stored first because the question below suspends the run.
    run->phase = Run::Phase::finishRepetition;
    if (!run->policy) {
        return Suspension::none;
    }
    const StepPolicy policy = *run->policy;
    // Cleared once taken, so that no later repetition can apply an old policy.
    run->policy.reset();
    const EntityID shortcutID = run->shortcut.id;
    const std::string& name = run->action.name;
    switch (policy) {
        case StepPolicy::continueRun:
            break;
        case StepPolicy::reportCompleted:
            report(shortcutID, "Completed: " + name);
            break;
        case StepPolicy::reportMessage:
            report(shortcutID, "Message: " + name);
            break;
        case StepPolicy::stop:
            // Ends the run after this repetition without marking it as stopped from outside, so
            // its own output and error remain the outcome.
            run->endRequested = true;
            break;
        case StepPolicy::reportCompletedAndStop:
            report(shortcutID, "Completed: " + name);
            run->endRequested = true;
            break;
        case StepPolicy::reportMessageAndStop:
            report(shortcutID, "Message: " + name);
            run->endRequested = true;
            break;
        case StepPolicy::ask: {
            AlertRequest question{
                "Continue shortcut?",
                "Action '" + name + "' completed. Continue running the shortcut?",
                {"Continue", "Stop"},
            };
            // Only the first button goes on; "Stop" and an alert closed without an answer stop.
            resumeAfterAlert(run, std::move(question), [run](const AlertResponse& response) {
                if (response.buttonIndex != std::optional<size_t>(0)) {
                    // Set before the run is posted back to the worker, so the next check for a
                    // stop sees it.
                    run->endRequested = true;
                }
            });
            return Suspension::suspended;
        }
    }
    return Suspension::none;
}

ShortcutExecutor::Suspension ShortcutExecutor::finishRepetition(const std::shared_ptr<Run>& run) {
    if (run->errorToReport) {
        postError(run->shortcut.id, std::move(*run->errorToReport));
        run->errorToReport.reset();
    }
    run->phase = Run::Phase::repetition;
    // The delay follows the last repetition too: three repetitions with a delay of one second wait
    // three times, the last time before the next step. A run that is ending skips it.
    if (run->delay > Duration::zero() && !run->shouldStop()) {
        resumeAfter(run, run->delay);
        return Suspension::suspended;
    }
    // An endless repetition goes to the back of the worker's queue each time. Otherwise an action
    // that completes at once would keep resume() looping and other work on that thread waiting.
    if (run->repetitions < 0) {
        yieldToWorker(run);
        return Suspension::suspended;
    }
    return Suspension::none;
}

void ShortcutExecutor::finishStep(Run& run) {
    run.phase = Run::Phase::nextStep;
    // For steps A, B and C with a false condition in A, the index goes from 0 to 2 and B is
    // skipped. In the last step there is nothing to skip, and the index just moves past the end.
    if (run.lastConditionFalse && run.index + 1 < run.steps.size()) {
        const EntityID nextID = run.steps[run.index + 1].id;
        // The skipped step may have no action in the document; the debug line then uses its
        // identifier.
        const Action* next = run.dataStore->action(nextID);
        debug("executor: condition false — skipping next active action '" +
              (next ? next->name : "Action " + description(nextID)) + "'");
        run.index += 2;
    } else {
        run.index += 1;
    }
}

ShortcutExecutor::Suspension ShortcutExecutor::finishChain(const std::shared_ptr<Run>& run) {
    run->outcome = ExecutionOutcome{run->previousOutput, run->error};
    run->chainRuns += 1;
    const int64_t count = run->shortcut.repeatCount;
    // A count of 3 starts again after one and two chain runs and finishes after the third. A count
    // of 0 repeats until the run is stopped; negative counts were sorted out before the first
    // chain.
    if (run->shouldStop() || (count > 0 && run->chainRuns >= count)) {
        run->phase = Run::Phase::finish;
        return Suspension::none;
    }
    run->phase = Run::Phase::startChain;
    // Reached only when another chain run follows, so there is no pause after the last one.
    if (run->shortcut.repeatPause > 0) {
        resumeAfter(run, durationFromSeconds(run->shortcut.repeatPause));
        return Suspension::suspended;
    }
    // Same reason as for an endless step: without a pause, the run must give the worker to others
    // between chain runs.
    if (count == 0) {
        yieldToWorker(run);
        return Suspension::suspended;
    }
    return Suspension::none;
}

void ShortcutExecutor::finishRun(const std::shared_ptr<Run>& run) {
    // A run cut short from outside says so, whatever its steps had done until then.
    if (run->stopRequested) {
        // Keeps the output of the last finished chain run and replaces the rest of the outcome.
        run->outcome = ExecutionOutcome::stoppedWith(run->outcome.output);
    }
    {
        // Taken off the list before the outcome is posted, so a completion that asks for the
        // running shortcuts no longer finds this run.
        std::lock_guard lock(runsMutex_);
        std::erase(runs_, run);
    }
    // The closure holds the run itself, since the list has let go of it. The order is fixed: state
    // first, then the did-run callback, then the completion of the request.
    mainLoop_.post([weak = weak_from_this(), run] {
        auto self = weak.lock();
        if (!self) {
            return;
        }
        self->setState(ExecutionState::idle());
        if (self->onShortcutDidRun) {
            self->onShortcutDidRun(run->shortcut, run->outcome);
        }
        if (run->completion) {
            run->completion(run->outcome);
        }
    });
}

Task ShortcutExecutor::resumption(const std::shared_ptr<Run>& run) {
    // Holds the run strongly and the executor weakly: a queued task keeps its run alive, but does
    // not keep an executor that its owner has dropped.
    return [weak = weak_from_this(), run] {
        if (auto self = weak.lock()) {
            self->resume(run);
        }
    };
}

void ShortcutExecutor::yieldToWorker(const std::shared_ptr<Run>& run) {
    worker_.post(resumption(run));
}

void ShortcutExecutor::resumeAfter(const std::shared_ptr<Run>& run, Duration delay) {
    // The main loop does the timing and then hands the run to the worker, so steps do not run on
    // the main loop. A stop during the wait is noticed once the timer fires.
    mainLoop_.asyncAfter(delay, [weak = weak_from_this(), run] {
        if (auto self = weak.lock()) {
            self->worker_.post(self->resumption(run));
        }
    });
}

void ShortcutExecutor::resumeAfterAlert(const std::shared_ptr<Run>& run, AlertRequest request,
                                        std::function<void(const AlertResponse&)> onAnswer) {
    // Alerts are shown from the main loop while the worker stays free for other runs.
    mainLoop_.post([weak = weak_from_this(), run, request = std::move(request),
                    onAnswer = std::move(onAnswer)]() mutable {
        auto self = weak.lock();
        if (!self) {
            return;
        }
        auto answered = [weak, run, onAnswer = std::move(onAnswer)](const AlertResponse& response) {
            auto self = weak.lock();
            if (!self) {
                return;
            }
            // The answer is applied before the run is posted, since from then on the worker may
            // already be advancing it.
            onAnswer(response);
            self->worker_.post(self->resumption(run));
        };
        if (self->alertPresenter_) {
            self->alertPresenter_->present(request, std::move(answered));
        } else {
            // Without a presenter the run gets an empty response at once, rather than waiting for
            // an answer that nobody can give.
            answered(AlertResponse{});
        }
    });
}

}  // namespace orvex
