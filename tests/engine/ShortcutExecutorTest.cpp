/*
 * Runs shortcuts through a ShortcutExecutor and checks which steps ran, what they received and
 * what the caller was told. The fixture registers scripted plug-ins, and a test stores actions
 * with addAction, composes steps from their IDs, starts the run and then drives the loop. Plug-in
 * runs land in journal, executor callbacks in events, reports and debugLines, and completions in
 * outcomes. In most tests time is a manual clock and a single loop serves as both main loop and
 * worker, so nothing happens until the driver turns the loop or advances the clock. Tests that
 * start several runs in a row call reset in between, because the recordings only grow.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <stdexcept>

#include "base/LoopDriver.h"
#include "base/ThreadQueue.h"
#include "engine/ShortcutExecutor.h"
#include "platform/fake/FakeDesktop.h"
#include "platform/unavailable/UnavailableServices.h"
#include "plugins/actions/PausePlugin.h"

namespace orvex {

// GoogleTest finds this printer by argument-dependent lookup, so it has to stay in the namespace
// of the type and not move into the unnamed one below. An outcome with output a and no error
// prints as {output "a", error none}.
void PrintTo(const ExecutionOutcome& outcome, std::ostream* out) {
    *out << "{output \"" << outcome.output << "\", error "
         << (outcome.error ? "\"" + *outcome.error + "\"" : std::string("none"))
         << (outcome.stopped ? ", stopped" : "") << "}";
}

namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::Not;

// A missing key and a value that is not a string both come back as an empty string. A journal
// entry such as "A()" therefore means that the previous result was empty, absent or not a string.
std::string text(const Parameters& params, const std::string& key) {
    auto found = params.find(key);
    const std::string* value = found != params.end() ? found->second.stringValue() : nullptr;
    return value ? *value : "";
}

// A plug-in whose answer the test scripts; it writes "label(previous result)" to the journal
// for every run, so that tests read which steps ran, in which order and with which input.
class ScriptedPlugin final : public InstantActionPlugin {
  public:
    using Behaviour = std::function<PluginResult(const Parameters&)>;
    // The journal is held by reference and has to outlive every run of the plug-in, while the
    // behaviour is moved in and owned.
    ScriptedPlugin(std::vector<std::string>& journal, Behaviour behaviour)
        : journal_(journal), behaviour_(std::move(behaviour)) {}
    PluginResult execute(const Parameters& params) override {
        // The entry is written before the behaviour runs, so a step that fails or throws still
        // shows up, and a hook called from the behaviour already finds the current step counted.
        journal_.push_back(text(params, "label") + "(" + text(params, "_previousResult") + ")");
        return behaviour_(params);
    }

  private:
    std::vector<std::string>& journal_;
    Behaviour behaviour_;
};

// Stands in for the text-typing plug-in that the "type" output route calls.
class TypingPlugin final : public InstantActionPlugin {
  public:
    PluginResult execute(const Parameters& params) override {
        // The parameters are recorded before the result is chosen, so an attempt that is scripted
        // to fail can be inspected as well.
        received.push_back(params);
        return failWith ? PluginResult::failure(*failWith) : PluginResult::done();
    }
    std::vector<Parameters> received;
    std::optional<std::string> failWith;
};

// Members are built in the order they are declared, and the later ones use the earlier ones: the
// loop needs the clock, the platform needs the loop, the runner needs the platform's pasteboard,
// and the executor needs the runner, the platform and the loop. Keep that order when adding or
// moving members.
class ShortcutExecutorTest : public ::testing::Test {
  protected:
    ManualClock clock;
    RunLoop loop{clock};
    LoopDriver driver{loop, clock};
    std::shared_ptr<fake::FakeDesktop> desktop;
    // The call fills desktop through the pointer, so desktop must be declared above platform.
    // Declared below, it would be constructed empty afterwards and the handle would be lost.
    Platform platform = fake::makeFakePlatform(loop, &desktop);
    std::shared_ptr<PluginRunner> runner = std::make_shared<PluginRunner>(
        TemplateSources{platform.pasteboard, &clock, "en_US", "UTC"});
    // The runner and the fixture share this object, which lets a test script failWith or read
    // received after the plug-in has been registered.
    std::shared_ptr<TypingPlugin> typing = std::make_shared<TypingPlugin>();
    // The main loop doubles as the worker, so that a whole run happens on the test's thread.
    std::shared_ptr<ShortcutExecutor> executor =
        ShortcutExecutor::create(runner, platform, loop, loop);

    DataStore store;
    // IDs count up from 1 and are not reused within a test, which leaves 99 free to stand for an
    // action that is not in the store.
    EntityID nextActionID = 1;
    std::vector<std::string> journal;  // steps as they ran
    std::vector<std::string> events;   // callbacks as they came
    // Only the message is kept here; the ID that comes with it is dropped.
    std::vector<std::string> reports;
    std::vector<std::string> debugLines;
    // One entry is added per completion call, so a run that completed twice or not at all would
    // show in the size.
    std::vector<ExecutionOutcome> outcomes;
    std::function<void()> onEcho;  // lets a step act while it runs (stop the executor)

    // The callbacks are set on the fixture's own executor. A test that creates another executor
    // has to set the ones it needs there too.
    void SetUp() override {
        auto add = [this](const std::string& name, ScriptedPlugin::Behaviour behaviour) {
            runner->registerPlugin(std::make_shared<ScriptedPlugin>(journal, std::move(behaviour)),
                                   name);
        };
        // The hook runs after the journal entry is written and before the result is returned, so a
        // stop requested in it arrives while the step is still under way.
        add("Echo", [this](const Parameters& params) {
            if (onEcho) {
                onEcho();
            }
            return PluginResult::success(text(params, "text"));
        });
        add("Fail", [](const Parameters& params) {
            return PluginResult::failure(text(params, "message"));
        });
        // An action of this class must carry "value", since at() throws when the key is missing; a
        // value that is not a boolean counts as false.
        add("Condition", [](const Parameters& params) {
            return PluginResult::condition(params.at("value").boolValue().value_or(false));
        });
        // This result carries no output, so the previous result stays in place for the next step
        // and for the outcome.
        add("Done", [](const Parameters&) { return PluginResult::done(); });
        add("Stop", [](const Parameters&) { return PluginResult::stop(); });
        // The return type has to be spelled out: a body that only throws would be deduced as void,
        // which does not convert to Behaviour.
        add("Throw",
            [](const Parameters&) -> PluginResult { throw std::runtime_error("disk on fire"); });
        // This is the class name under which the "type" output route finds its plug-in.
        // Registering another plug-in under the same name replaces it, as the test of slow typing
        // does.
        runner->registerPlugin(typing, "KeyboardShortcut");

        executor->onStateChanged = [this](const ExecutionState& state) {
            events.push_back("state " + state.description());
        };
        // The ID is that of the shortcut and not of the step: a failing action with ID 2 in
        // shortcut 1 is recorded as "error 1 F: boom".
        executor->onError = [this](EntityID id, const std::string& message) {
            events.push_back("error " + description(id) + " " + message);
        };
        executor->onReport = [this](EntityID, const std::string& message) {
            reports.push_back(message);
        };
        executor->onShortcutWillRun = [this](const Shortcut& shortcut) {
            events.push_back("willRun " + shortcut.name);
        };
        executor->onDebugLine = [this](const std::string& line) { debugLines.push_back(line); };
    }

    // Stores an action and returns the ID that steps refer to it by. The name is also written into
    // the parameters as "label", replacing any label passed in, because that is what
    // ScriptedPlugin puts in the journal.
    EntityID addAction(const std::string& name, const std::string& pluginClass,
                       Parameters params = {}) {
        const EntityID id = nextActionID++;
        params["label"] = name;
        store.actions.push_back(Action{
            .id = id, .name = name, .pluginClass = pluginClass, .params = std::move(params)});
        return id;
    }
    // Shortcuts built here have ID 1 and the name S, which is why tests expect "error 1" and
    // "willRun S" and stop such runs with stopRuns(1). By default the chain runs once and without
    // a pause.
    static Shortcut shortcutOf(std::vector<ActionReference> steps, int64_t repeatCount = 1,
                               float repeatPause = 0) {
        return Shortcut{.id = 1,
                        .name = "S",
                        .actions = std::move(steps),
                        .repeatCount = repeatCount,
                        .repeatPause = repeatPause};
    }
    // Leaving completion unset selects the executor's default, under which a success goes on to
    // the next step and a failure ends the run.
    static ActionReference step(EntityID id, std::optional<StepCompletion> completion = {},
                                std::optional<StepRepeat> repeat = {}) {
        return ActionReference{.id = id, .repeat = repeat, .completion = completion};
    }
    static StepCompletion policies(StepPolicy onSuccess, StepPolicy onFailure) {
        return StepCompletion{.onSuccess = onSuccess, .onFailure = onFailure};
    }

    // Only starts the run; the steps and the completion wait until the test turns the loop.
    void start(const Shortcut& shortcut) {
        executor->execute(shortcut, store,
                          [this](const ExecutionOutcome& outcome) { outcomes.push_back(outcome); });
    }
    // Fits runs that need neither clock time nor an alert answer, because runUntilIdle does not
    // move the clock. It expects exactly one outcome in total, so a second use within a test needs
    // a reset first. If no outcome came, the expectation fails and an empty outcome is returned,
    // which avoids calling back() on an empty vector.
    ExecutionOutcome runToEnd(const Shortcut& shortcut) {
        start(shortcut);
        driver.runUntilIdle();
        EXPECT_EQ(outcomes.size(), 1u);
        return outcomes.empty() ? ExecutionOutcome{} : outcomes.back();
    }
    // Clears the recordings only. The stored actions, the next ID, the onEcho hook and what the
    // typing plug-in received all carry over to the next case.
    void reset() {
        journal.clear();
        events.clear();
        reports.clear();
        debugLines.clear();
        outcomes.clear();
    }
};

TEST_F(ShortcutExecutorTest, ShortcutWithoutEnabledStepsCompletesEmpty) {
    const EntityID a = addAction("A", "Echo");
    start(shortcutOf({ActionReference{.id = a, .isEnabled = false}}));
    // The first state change and the will-run notice come inside execute, before any step.
    EXPECT_THAT(events, ElementsAre("state running(1, 0)", "willRun S"));
    // The completion is not called from within execute, even when there is nothing to run, so a
    // caller can finish its own setup before the answer arrives.
    EXPECT_TRUE(outcomes.empty());

    driver.runUntilIdle();
    EXPECT_THAT(outcomes, ElementsAre(ExecutionOutcome{"", std::nullopt}));
    EXPECT_THAT(events, ElementsAre("state running(1, 0)", "willRun S", "state idle"));
    EXPECT_THAT(journal, IsEmpty());
    EXPECT_THAT(debugLines, Contains("executor: runActionChain 'S' — 0 active actions"));
    EXPECT_EQ(executor->state(), ExecutionState::idle());
}

// A yields "a", B's template turns that into "ab", and C returns no output, so "ab" remains as the
// outcome.
TEST_F(ShortcutExecutorTest, StepsRunInOrderAndHandTheirOutputOn) {
    const EntityID a = addAction("A", "Echo", {{"text", "a"}});
    const EntityID b = addAction("B", "Echo", {{"text", "{{previousResult}}b"}});
    const EntityID c = addAction("C", "Done");

    const ExecutionOutcome outcome = runToEnd(shortcutOf({step(a), step(b), step(c)}));

    EXPECT_EQ(outcome, (ExecutionOutcome{"ab", std::nullopt}));
    EXPECT_TRUE(outcome.succeeded());
    EXPECT_THAT(journal, ElementsAre("A()", "B(a)", "C(ab)"));
    // The first running(1, 0) comes from execute itself; the next three are announced per step,
    // with the step's index as the second number, which is why running(1, 0) appears twice.
    EXPECT_THAT(events, ElementsAre("state running(1, 0)", "willRun S", "state running(1, 0)",
                                    "state running(1, 1)", "state running(1, 2)", "state idle"));
    // The line lists the parameter keys without their values; "label" is among them because
    // addAction puts it there.
    EXPECT_THAT(debugLines, Contains("executor: action[1] 'B' class=Echo keys=label,text"));
    EXPECT_THAT(debugLines, Contains("executor: result for 'B' → success(\"ab\")"));
}

TEST_F(ShortcutExecutorTest, ShortcutRepeatCountSetsHowOftenTheChainRuns) {
    const EntityID a = addAction("A", "Echo", {{"text", "{{previousResult}}a"}});
    // A count of -1 runs no step but still delivers one outcome, with empty output. If results
    // were carried from one chain run to the next, a count of 3 would end with "aaa" instead of
    // "a".
    for (const auto& [count, runs] : {std::pair{-1, 0}, {1, 1}, {3, 3}}) {
        reset();
        const ExecutionOutcome outcome = runToEnd(shortcutOf({step(a)}, count));
        EXPECT_EQ(journal.size(), static_cast<size_t>(runs)) << count;
        // Every chain run starts with an empty previous result.
        EXPECT_EQ(outcome.output, runs == 0 ? "" : "a") << count;
    }
}

TEST_F(ShortcutExecutorTest, RepeatPauseWaitsOnTheClockAndZeroRepeatsUntilForceStop) {
    const EntityID a = addAction("A", "Echo", {{"text", "a"}});
    // A repeat count of 0 means until stopped. With a pause of 2 seconds the chain runs at 0, 2000
    // and 4000 ms, so one millisecond before the second run the journal still has a single entry.
    start(shortcutOf({step(a)}, 0, 2.0f));
    driver.runUntilIdle();
    EXPECT_EQ(journal.size(), 1u);
    driver.advance(std::chrono::milliseconds(1999));
    EXPECT_EQ(journal.size(), 1u);
    driver.advance(std::chrono::milliseconds(1));
    EXPECT_EQ(journal.size(), 2u);
    driver.advance(std::chrono::seconds(2));
    EXPECT_EQ(journal.size(), 3u);

    // The state changes at once, but the run is waiting in its pause and has not completed yet;
    // its outcome follows when the pause is over.
    executor->forceStop();
    EXPECT_EQ(executor->state(), ExecutionState::stopped());
    EXPECT_TRUE(executor->shouldStop());
    // The pause under way ends on its own time; then the run notices the stop, and says so.
    driver.advance(std::chrono::seconds(2));
    EXPECT_EQ(journal.size(), 3u);
    EXPECT_THAT(outcomes, ElementsAre(ExecutionOutcome::stoppedWith("a")));
    EXPECT_THAT(events, Contains("state stopped"));
    EXPECT_EQ(events.back(), "state idle");
    // A run that had missed the stop would have set a timer for its next pause.
    EXPECT_EQ(loop.activeTimerCount(), 0u);
}

TEST_F(ShortcutExecutorTest, UntilStoppedRepetitionsEndWhenAStepForcesAStop) {
    const EntityID a = addAction("A", "Echo", {{"text", "a"}});
    // The entry for the current run is already in the journal when the hook is called, so the stop
    // comes during the fourth run and that run is the last.
    onEcho = [this] {
        if (journal.size() == 4) {
            executor->forceStop();
        }
    };
    // The two counts use different numbers for endless repetition. A shortcut repeats until
    // stopped with 0 and does not run at all with -1, while a step repeats until stopped with -1
    // and runs once with 0.
    const Shortcut shortcuts[] = {
        shortcutOf({step(a)}, 0),
        shortcutOf({step(a, std::nullopt, StepRepeat{.count = -1})}),
    };
    // The second shortcut starts after the first was force-stopped, so this also shows that an
    // earlier stop does not hold back a new run.
    for (const Shortcut& shortcut : shortcuts) {
        reset();
        runToEnd(shortcut);
        EXPECT_EQ(journal.size(), 4u);
    }
}

TEST_F(ShortcutExecutorTest, UntilStoppedRepetitionsLeaveTheirThreadFreeForAStopFromOutside) {
    // With the main loop as the worker, a run that kept its thread between repetitions could
    // never be stopped by anything else on that loop.
    const EntityID a = addAction("A", "Echo", {{"text", "a"}});
    const Shortcut shortcuts[] = {
        shortcutOf({step(a)}, 0),
        shortcutOf({step(a, std::nullopt, StepRepeat{.count = -1})}),
    };
    for (const Shortcut& shortcut : shortcuts) {
        reset();
        start(shortcut);
        // The stop is queued right after the start. A run that gives the loop back after its first
        // repetition meets the stop before the second, which leaves exactly one journal entry.
        loop.post([this] { executor->forceStop(); });
        driver.runUntilIdle();
        EXPECT_EQ(journal.size(), 1u);
        EXPECT_EQ(outcomes.size(), 1u);
    }
}

TEST_F(ShortcutExecutorTest, APauseStepWaitsOnTheClockWithoutHoldingItsWorker) {
    runner->registerPlugin(std::make_shared<PausePlugin>(), "PauseShortcut");
    const EntityID pause = addAction("P", "PauseShortcut", {{"actionType", 0}, {"seconds", 5.0}});
    const EntityID a = addAction("A", "Echo", {{"text", "a"}});
    start(shortcutOf({step(pause), step(a)}));
    // The loop goes idle while the pause is pending, which shows that the step waits on a timer
    // and does not block the thread. The pause plug-in writes no journal entry, so the journal
    // stays empty until A runs at 5000 ms.
    driver.runUntilIdle();
    EXPECT_TRUE(journal.empty());
    EXPECT_TRUE(outcomes.empty());

    driver.advance(std::chrono::milliseconds(4999));
    EXPECT_TRUE(journal.empty());
    driver.advance(std::chrono::milliseconds(1));
    EXPECT_THAT(journal, ElementsAre("A()"));
    EXPECT_THAT(outcomes, ElementsAre(ExecutionOutcome{"a", std::nullopt}));
}

TEST_F(ShortcutExecutorTest, AStopFromOutsideEndsAPauseStepAtOnce) {
    runner->registerPlugin(std::make_shared<PausePlugin>(), "PauseShortcut");
    // The pause lasts an hour and the test never advances the clock, so the run can only end
    // because the stop cuts the wait short.
    const EntityID pause = addAction("P", "PauseShortcut", {{"seconds", 3600.0}});
    const EntityID a = addAction("A", "Echo", {{"text", "a"}});
    // The first round stops everything with forceStop, the second only the runs of shortcut 1;
    // both must end the pause in the same way.
    for (const bool oneShortcut : {false, true}) {
        reset();
        start(shortcutOf({step(a), step(pause), step(a)}));
        driver.runUntilIdle();
        ASSERT_TRUE(outcomes.empty());
        if (oneShortcut) {
            EXPECT_EQ(executor->stopRuns(1), 1u);
        } else {
            executor->forceStop();
        }
        // Turning the loop without moving the clock is enough to get the outcome. It keeps the "a"
        // produced before the stop, the last step does not run, and the timer of the pause is
        // gone. A pause between repetitions differs in that it runs out before the stop is
        // noticed.
        driver.runUntilIdle();
        EXPECT_THAT(journal, ElementsAre("A()"));
        EXPECT_THAT(outcomes, ElementsAre(ExecutionOutcome::stoppedWith("a")));
        EXPECT_EQ(loop.activeTimerCount(), 0u);
    }
}

// Completes each action when the test says so, on the main loop, as a plug-in that waits for
// another program does; it sees what the run hands it.
class WaitingPlugin final : public ActionPlugin {
  public:
    // Returning from here does not finish the step; the run stays at it until the stored
    // completion is called.
    void start(const Parameters& params, const ActionContext& context,
               ActionCompletion completion) override {
        received.push_back(params);
        contexts.push_back(context);
        pending.push_back(std::move(completion));
    }
    // Finishes the oldest pending action; at least one must be pending. The completion is taken
    // out of the list before it is called, so that a start made from inside that call can add to
    // the list without disturbing it.
    void complete(PluginResult result) {
        auto completion = std::move(pending.front());
        pending.erase(pending.begin());
        completion(std::move(result));
    }
    std::vector<Parameters> received;
    std::vector<ActionContext> contexts;
    std::vector<ActionCompletion> pending;
};

TEST_F(ShortcutExecutorTest, AWaitingActionHoldsItsRunUntilItCompletes) {
    auto waiting = std::make_shared<WaitingPlugin>();
    runner->registerPlugin(waiting, "Wait");
    const EntityID a = addAction("A", "Echo", {{"text", "a"}});
    const EntityID w = addAction("W", "Wait");
    const EntityID b = addAction("B", "Echo", {{"text", "{{previousResult}}b"}});
    start(shortcutOf({step(a), step(w), step(b)}));
    driver.runUntilIdle();
    EXPECT_THAT(journal, ElementsAre("A()"));
    ASSERT_EQ(waiting->contexts.size(), 1u);
    // A reference into the vector, valid as long as the plug-in is not started again, since
    // another push could move the elements.
    const ActionContext& context = waiting->contexts[0];
    EXPECT_EQ(context.previousResult, "a");
    // The previous result reaches a plug-in twice: in the context and as the "_previousResult"
    // parameter, which is the one ScriptedPlugin reads.
    EXPECT_EQ(waiting->received[0].at("_previousResult"), AnyCodable("a"));
    EXPECT_EQ(context.loop, &loop);
    EXPECT_EQ(context.platform->pasteboard, platform.pasteboard);
    ASSERT_NE(context.document, nullptr);
    EXPECT_NE(context.document->action(w), nullptr);
    EXPECT_FALSE(context.stop->stopRequested());

    // The result is delivered from a later turn of the loop, as an answer from elsewhere would be.
    // It replaces "a" as the previous result, so B receives "w" and returns "wb".
    loop.post([waiting] { waiting->complete(PluginResult::success("w")); });
    driver.runUntilIdle();
    EXPECT_THAT(journal, ElementsAre("A()", "B(w)"));
    EXPECT_THAT(outcomes, ElementsAre(ExecutionOutcome{"wb", std::nullopt}));
    // The action's context outlives the run it belonged to.
    EXPECT_NE(waiting->contexts[0].document->action(w), nullptr);
}

TEST_F(ShortcutExecutorTest, TypingAResultThatTakesTimeHoldsTheRunUntilItIsTyped) {
    auto waiting = std::make_shared<WaitingPlugin>();
    // Takes the place of the fixture's typing plug-in, so that the typing stays open until the
    // test completes it.
    runner->registerPlugin(waiting, "KeyboardShortcut");
    const EntityID a = addAction("A", "Echo", {{"text", "out"}, {"outputDestination", "type"}});
    const EntityID b = addAction("B", "Echo", {{"text", "b"}});
    // The success policy makes a report, which shows when the step counts as finished: the report
    // must not appear before the typing is done. The failure policy would stop the run if a typing
    // error were taken for a failure of the step.
    start(shortcutOf({step(a, policies(StepPolicy::reportCompleted, StepPolicy::stop)), step(b)}));
    driver.runUntilIdle();
    EXPECT_THAT(journal, ElementsAre("A()"));
    ASSERT_EQ(waiting->received.size(), 1u);
    EXPECT_EQ(waiting->received[0],
              (Parameters{{"actionType", 1}, {"text", "out"}, {"usePaste", true}}));
    EXPECT_THAT(reports, IsEmpty());

    // The typing error goes to onError only. The step remains a success, so its report is made and
    // B still runs with "out" as its input.
    waiting->complete(PluginResult::failure("no focus"));
    driver.runUntilIdle();
    EXPECT_THAT(events, Contains("error 1 Could not type result: no focus"));
    EXPECT_THAT(reports, ElementsAre("Completed: A"));
    EXPECT_THAT(journal, ElementsAre("A()", "B(out)"));
    EXPECT_EQ(outcomes.size(), 1u);
}

TEST_F(ShortcutExecutorTest, StepRepetitionsWaitTheirDelayAfterEachRun) {
    const EntityID a = addAction("A", "Echo", {{"text", "{{previousResult}}x"}});
    const EntityID b = addAction("B", "Done");
    // Repetitions of a step, unlike repetitions of the whole chain, feed their output to the next
    // one: "x", "xx", "xxx". A runs at 0, 500 and 1000 ms, and the last delay holds B back until
    // 1500 ms.
    start(shortcutOf({step(a, std::nullopt, StepRepeat{.count = 3, .delay = 0.5f}), step(b)}));
    driver.runUntilIdle();
    EXPECT_THAT(journal, ElementsAre("A()"));
    driver.advance(std::chrono::milliseconds(500));
    driver.advance(std::chrono::milliseconds(500));
    EXPECT_THAT(journal, ElementsAre("A()", "A(x)", "A(xx)"));
    // The delay follows the last repetition too.
    EXPECT_TRUE(outcomes.empty());
    driver.advance(std::chrono::milliseconds(500));
    EXPECT_THAT(journal, ElementsAre("A()", "A(x)", "A(xx)", "B(xxx)"));
    EXPECT_THAT(outcomes, ElementsAre(ExecutionOutcome{"xxx", std::nullopt}));

    // Counts of 0 and -5 still run the step once; among the negative numbers -1 has the separate
    // meaning of repeating until stopped.
    for (const auto& [count, runs] : {std::pair{0, 1}, {1, 1}, {2, 2}, {-5, 1}}) {
        reset();
        runToEnd(shortcutOf({step(a, std::nullopt, StepRepeat{.count = count})}));
        EXPECT_EQ(journal.size(), static_cast<size_t>(runs)) << count;
    }
}

TEST_F(ShortcutExecutorTest, FalseConditionSkipsExactlyTheNextEnabledStep) {
    const EntityID no = addAction("No", "Condition", {{"value", false}});
    const EntityID yes = addAction("Yes", "Condition", {{"value", true}});
    const EntityID x = addAction("X", "Done");
    const EntityID y = addAction("Y", "Done");
    const EntityID z = addAction("Z", "Done");
    // Without a skipLine the debug output is not checked for that case.
    struct Case {
        std::vector<ActionReference> steps;
        std::vector<std::string> ran;
        std::optional<std::string> skipLine;
    };
    // In the first case X is disabled and does not use up the skip, so Y is passed over and Z runs
    // with "false", the text a condition leaves as its result. In the third the false condition is
    // the last step and there is nothing to skip. In the fourth the skip falls on an ID that is
    // not in the store, and no error arises because the step is passed over before it is looked
    // up.
    const Case cases[] = {
        {{step(no), ActionReference{.id = x, .isEnabled = false}, step(y), step(z)},
         {"No()", "Z(false)"},
         "executor: condition false — skipping next active action 'Y'"},
        {{step(yes), step(y), step(z)}, {"Yes()", "Y(true)", "Z(true)"}, std::nullopt},
        {{step(y), step(no)}, {"Y()", "No()"}, std::nullopt},
        {{step(no), step(99), step(z)},
         {"No()", "Z(false)"},
         "executor: condition false — skipping next active action 'Action 99'"},
    };
    for (const auto& c : cases) {
        reset();
        const ExecutionOutcome outcome = runToEnd(shortcutOf(c.steps));
        EXPECT_EQ(journal, c.ran);
        EXPECT_TRUE(outcome.succeeded()) << "a skipped step is not looked up";
        if (c.skipLine) {
            EXPECT_THAT(debugLines, Contains(*c.skipLine));
        }
    }
}

TEST_F(ShortcutExecutorTest, StepPoliciesReportAndStop) {
    const EntityID ok = addAction("A", "Echo", {{"text", "a"}});
    const EntityID bad = addAction("F", "Fail", {{"message", "boom"}});
    const EntityID next = addAction("B", "Done");
    using P = StepPolicy;
    struct Case {
        EntityID first;
        std::optional<StepCompletion> completion;
        std::vector<std::string> reports;
        bool nextRuns;
    };
    // Several rows give the two sides opposite policies to prove that the right one is consulted:
    // stop on success with continue on failure ends the run after A but lets it go on after F. The
    // rows without a completion pin the defaults.
    const Case cases[] = {
        {ok, std::nullopt, {}, true},
        {ok, policies(P::continueRun, P::stop), {}, true},
        {ok, policies(P::reportCompleted, P::stop), {"Completed: A"}, true},
        {ok, policies(P::reportMessage, P::stop), {"Message: A"}, true},
        {ok, policies(P::stop, P::continueRun), {}, false},
        {ok, policies(P::reportCompletedAndStop, P::stop), {"Completed: A"}, false},
        {ok, policies(P::reportMessageAndStop, P::stop), {"Message: A"}, false},
        {bad, std::nullopt, {}, false},
        {bad, policies(P::stop, P::continueRun), {}, true},
        {bad, policies(P::continueRun, P::reportMessage), {"Message: F"}, true},
        {bad, policies(P::continueRun, P::reportCompletedAndStop), {"Completed: F"}, false},
    };
    for (const auto& c : cases) {
        reset();
        const ExecutionOutcome outcome =
            runToEnd(shortcutOf({step(c.first, c.completion), step(next)}));
        // Names the failing row in the test output by its policies as numbers, with -1 where no
        // completion is set.
        const std::string label = (c.first == ok ? "success " : "failure ") +
                                  std::to_string(c.completion ? int(c.completion->onSuccess) : -1) +
                                  "/" +
                                  std::to_string(c.completion ? int(c.completion->onFailure) : -1);
        EXPECT_EQ(reports, c.reports) << label;
        // The first step writes its entry whether it succeeds or fails, so a second entry can only
        // come from the next step.
        EXPECT_EQ(journal.size(), c.nextRuns ? 2u : 1u) << label;
        if (c.first == bad) {
            // The failure stays the outcome even when later steps succeed, and is told once.
            EXPECT_EQ(outcome.error, "F: boom") << label;
            EXPECT_EQ(std::count(events.begin(), events.end(), "error 1 F: boom"), 1) << label;
        } else {
            EXPECT_TRUE(outcome.succeeded()) << label;
        }
    }
}

// Covers two stops that come from within: a plug-in that returns a stop, and a success policy of
// stop. Both end the repetitions after the first of three and drop the later step, yet the run
// counts as succeeded, unlike one ended by forceStop or stopRuns.
TEST_F(ShortcutExecutorTest, StoppingSkipsTheRemainingRepetitionsAndSteps) {
    const EntityID stop = addAction("Halt", "Stop");
    const EntityID once = addAction("A", "Echo", {{"text", "a"}});
    const EntityID later = addAction("B", "Done");
    const StepRepeat thrice{.count = 3};
    const Shortcut shortcuts[] = {
        shortcutOf({step(stop, std::nullopt, thrice), step(later)}),
        shortcutOf({step(once, policies(StepPolicy::stop, StepPolicy::stop), thrice), step(later)}),
    };
    for (const Shortcut& shortcut : shortcuts) {
        reset();
        const ExecutionOutcome outcome = runToEnd(shortcut);
        EXPECT_EQ(journal.size(), 1u);
        EXPECT_TRUE(outcome.succeeded());
    }
}

TEST_F(ShortcutExecutorTest, AskPolicyGoesOnOnlyWhenTheUserChoosesContinue) {
    const EntityID a = addAction("A", "Echo", {{"text", "a"}});
    const EntityID b = addAction("B", "Done");
    const AlertRequest question{"Continue shortcut?",
                                "Action 'A' completed. Continue running the shortcut?",
                                {"Continue", "Stop"}};
    // The answer is the index of the chosen button: 0 is Continue and 1 is Stop. No value means
    // the alert was closed without a choice, which ends the run just as Stop does.
    for (const auto& [answer, nextRuns] :
         {std::pair{std::optional<size_t>(0), true}, {1, false}, {std::nullopt, false}}) {
        reset();
        start(shortcutOf({step(a, policies(StepPolicy::ask, StepPolicy::stop)), step(b)}));
        driver.runUntilIdle();
        // Matches the whole list, so a second question or one left over from the previous round
        // would fail here.
        EXPECT_THAT(desktop->pendingAlerts(), ElementsAre(question));
        EXPECT_THAT(journal, ElementsAre("A()"));
        EXPECT_TRUE(outcomes.empty()) << "the run waits for the answer";

        ASSERT_TRUE(desktop->answerAlert(answer));
        driver.runUntilIdle();
        EXPECT_EQ(journal.size(), nextRuns ? 2u : 1u);
        EXPECT_EQ(outcomes.size(), 1u);
    }
}

TEST_F(ShortcutExecutorTest, MissingStepsAreReportedAndSkipped) {
    const EntityID a = addAction("A", "Echo", {{"text", "a"}});
    // A missing step does not end the run, although a failing step does by default. Its error
    // still stays in the outcome beside the output "a" of the step that ran after it.
    const ExecutionOutcome outcome = runToEnd(shortcutOf({step(99), step(a)}));
    EXPECT_THAT(journal, ElementsAre("A()"));
    EXPECT_EQ(outcome, (ExecutionOutcome{"a", "Action 99 not found"}));
    EXPECT_THAT(events, Contains("error 1 Action 99 not found"));
    EXPECT_THAT(debugLines, Contains("executor: action 99 NOT FOUND in dataStore"));
}

// An exception thrown by a plug-in becomes an ordinary step failure, with the step's name placed
// before the exception's text. The default policy then applies and B does not run.
TEST_F(ShortcutExecutorTest, PluginExceptionFailsTheStep) {
    const EntityID t = addAction("T", "Throw");
    const EntityID b = addAction("B", "Done");
    const ExecutionOutcome outcome = runToEnd(shortcutOf({step(t), step(b)}));
    EXPECT_EQ(outcome.error, "T: disk on fire");
    EXPECT_THAT(events, Contains("error 1 T: disk on fire"));
    EXPECT_THAT(journal, ElementsAre("T()"));
}

TEST_F(ShortcutExecutorTest, OutputIsRoutedAndStillReachesTheNextStep) {
    const EntityID b = addAction("B", "Echo", {{"text", "{{previousResult}}!"}});
    // An empty clipboard field means that the clipboard must still hold the text put there before
    // the run.
    struct Case {
        AnyCodable destination;
        std::optional<std::string> clipboard;
        bool typed;
        std::vector<std::string> reports;
        std::optional<std::string> debugLine;
    };
    // A null destination leaves the parameter out altogether, and 7 is a value that is not a
    // string; neither routes the output anywhere. A name that is not known is noted on the debug
    // line and otherwise has no effect.
    const Case cases[] = {
        {"clipboard", "out", false, {}, std::nullopt},
        {"type", std::nullopt, true, {}, std::nullopt},
        {"report", std::nullopt, false, {"Result from A: out"}, std::nullopt},
        {"none", std::nullopt, false, {}, std::nullopt},
        {"next", std::nullopt, false, {}, std::nullopt},
        {AnyCodable(), std::nullopt, false, {}, std::nullopt},
        {7, std::nullopt, false, {}, std::nullopt},
        {"printer", std::nullopt, false, {}, "executor: unknown output destination 'printer'"},
    };
    for (const auto& c : cases) {
        reset();
        // Known text in the clipboard lets the test tell an untouched clipboard from one that was
        // written to.
        desktop->copyText("before");
        // Done by hand because reset does not clear what the typing plug-in has received.
        typing->received.clear();
        Parameters params{{"text", "out"}};
        if (!c.destination.isNull()) {
            params["outputDestination"] = c.destination;
        }
        // Each case stores a new action, also named A, under a new ID, while B keeps the ID it was
        // given before the loop.
        const EntityID a = addAction("A", "Echo", params);

        const ExecutionOutcome outcome = runToEnd(shortcutOf({step(a), step(b)}));

        // B appends its mark to whatever it was handed, so "out!" proves that routing the output
        // does not take it away from the next step.
        EXPECT_EQ(outcome.output, "out!");
        EXPECT_EQ(desktop->pasteboardText(), c.clipboard.value_or("before"));
        if (c.typed) {
            EXPECT_THAT(
                typing->received,
                ElementsAre(Parameters{{"actionType", 1}, {"text", "out"}, {"usePaste", true}}));
        } else {
            EXPECT_THAT(typing->received, IsEmpty());
        }
        EXPECT_EQ(reports, c.reports);
        if (c.debugLine) {
            EXPECT_THAT(debugLines, Contains(*c.debugLine));
        }
    }
}

// onError is told about the failed typing, but the outcome carries no error: typing belongs to the
// output route and not to the step's own result.
TEST_F(ShortcutExecutorTest, TypingFailureIsReportedWithoutFailingTheRun) {
    typing->failWith = "no focus";
    const EntityID a = addAction("A", "Echo", {{"text", "out"}, {"outputDestination", "type"}});
    const ExecutionOutcome outcome = runToEnd(shortcutOf({step(a)}));
    EXPECT_TRUE(outcome.succeeded());
    EXPECT_THAT(events, Contains("error 1 Could not type result: no focus"));
}

TEST_F(ShortcutExecutorTest, ReportedOutputIsCutAfterTwoThousandCharacters) {
    // "e" with a combining accent is one character of two code points and three bytes.
    std::string accented;
    // 2001 characters make 6003 bytes, of which 6000 are expected to remain. Counting code points
    // would keep 1000 characters, or 3000 bytes, and counting bytes would keep 2000 and could cut
    // a character apart. The prefix does not count towards the limit.
    for (int i = 0; i < 2001; ++i) {
        accented += "e\xCC\x81";
    }
    const EntityID a =
        addAction("A", "Echo", {{"text", accented}, {"outputDestination", "report"}});
    runToEnd(shortcutOf({step(a)}));
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0], "Result from A: " + accented.substr(0, 2000 * 3));
}

TEST_F(ShortcutExecutorTest, AlertOutputHoldsTheRunUntilDismissed) {
    const EntityID a = addAction("A", "Echo", {{"text", "out"}, {"outputDestination", "alert"}});
    const EntityID b = addAction("B", "Done");
    start(shortcutOf({step(a), step(b)}));
    driver.runUntilIdle();
    // The alert takes the action's name as its title and the output as its message.
    EXPECT_THAT(desktop->pendingAlerts(), ElementsAre(AlertRequest{"A", "out", {"OK"}}));
    EXPECT_THAT(journal, ElementsAre("A()"));

    ASSERT_TRUE(desktop->answerAlert(0));
    driver.runUntilIdle();
    EXPECT_THAT(journal, ElementsAre("A()", "B(out)"));
    EXPECT_EQ(outcomes.size(), 1u);
}

TEST_F(ShortcutExecutorTest, ExecuteDuringARunWarnsAndStartsTheSecondAtOnce) {
    const EntityID a = addAction("A", "Echo", {{"text", "a"}});
    const EntityID b = addAction("B", "Echo", {{"text", "b"}});
    // The first run is in its one-second delay when the second starts, so the executor is still
    // running although the loop is idle.
    start(shortcutOf({step(a, std::nullopt, StepRepeat{.count = 2, .delay = 1.0f})}));
    driver.runUntilIdle();
    ASSERT_TRUE(executor->state().isRunning());

    Shortcut second{.id = 2, .name = "Second", .actions = {step(b)}};
    start(second);
    driver.runUntilIdle();
    EXPECT_THAT(debugLines,
                Contains("executor: WARNING — still running, forcing reset to execute 'Second'"));
    EXPECT_THAT(journal, ElementsAre("A()", "B()"));
    EXPECT_THAT(outcomes, ElementsAre(ExecutionOutcome{"b", std::nullopt}));

    // Despite the wording of the warning, the first run is not cancelled. Its second repetition
    // comes at 1 second and receives its own "a", not the "b" of the other run, and after the
    // final delay it completes at 2 seconds.
    driver.advance(std::chrono::seconds(2));
    EXPECT_THAT(journal, ElementsAre("A()", "B()", "A(a)"));
    EXPECT_THAT(outcomes, ElementsAre(ExecutionOutcome{"b", std::nullopt},
                                      ExecutionOutcome{"a", std::nullopt}));
}

TEST_F(ShortcutExecutorTest, AClipboardThatCannotBeWrittenIsReportedAndTheRunGoesOn) {
    // The change has to come before the executor below is created, as that one is given the
    // altered platform.
    platform.pasteboard = unavailablePasteboard("The X server is gone");
    auto withoutClipboard = ShortcutExecutor::create(runner, platform, loop, loop);
    // Copying the callback sends this executor's errors into the same events list.
    withoutClipboard->onError = executor->onError;
    const EntityID a =
        addAction("A", "Echo", {{"text", "out"}, {"outputDestination", "clipboard"}});
    const EntityID b = addAction("B", "Echo", {{"text", "{{previousResult}}!"}});
    std::optional<ExecutionOutcome> outcome;
    withoutClipboard->execute(shortcutOf({step(a), step(b)}), store,
                              [&outcome](const ExecutionOutcome& result) { outcome = result; });
    driver.runUntilIdle();
    ASSERT_TRUE(outcome);
    // The failed copy is reported through onError and leaves the outcome without an error, and B
    // still receives "out".
    EXPECT_EQ(*outcome, (ExecutionOutcome{"out!", std::nullopt}));
    EXPECT_THAT(events,
                Contains("error 1 Could not copy result to clipboard: The X server is gone"));
}

TEST_F(ShortcutExecutorTest, RunsOnAWorkerThreadAndMeetsTheMainLoopForClipboardAndAlerts) {
    const EntityID a =
        addAction("A", "Echo", {{"text", "out"}, {"outputDestination", "clipboard"}});
    const EntityID b = addAction("B", "Echo", {{"text", "{{previousResult}}!"}});
    // The answer is queued beforehand because the test thread will be inside loop.run and cannot
    // answer by hand. Without it the run would wait at the question and the loop would not be
    // stopped.
    desktop->queueAlertAnswers({0});
    // Declared before the executor that uses it, so that it is destroyed after it.
    SerialQueue worker("com.orvex.test.executor");
    auto threaded = ShortcutExecutor::create(runner, platform, loop, worker);
    std::optional<ExecutionOutcome> outcome;
    threaded->execute(shortcutOf({step(a, policies(StepPolicy::ask, StepPolicy::stop)), step(b)}),
                      store, [&](const ExecutionOutcome& result) {
                          // The outcome is stored before the loop is told to stop, since the test
                          // reads it as soon as run returns. The journal, which the worker writes
                          // to, is likewise read only after that.
                          outcome = result;
                          loop.stop();
                      });
    // The loop serves the worker's clipboard write and alert until the completion stops it.
    loop.run();
    ASSERT_TRUE(outcome);
    EXPECT_EQ(*outcome, (ExecutionOutcome{"out!", std::nullopt}));
    EXPECT_EQ(desktop->pasteboardText(), "out");
    EXPECT_THAT(journal, ElementsAre("A()", "B(out)"));
}

TEST_F(ShortcutExecutorTest, NothingIsDeliveredOnceTheExecutorIsGone) {
    const EntityID a = addAction("A", "Echo", {{"text", "a"}});
    start(shortcutOf({step(a, std::nullopt, StepRepeat{.count = 2, .delay = 1.0f})}));
    driver.runUntilIdle();
    // The executor goes away while the step waits between its two repetitions. The second
    // repetition does not run and the completion is never called, so a caller cannot rely on an
    // answer after dropping the executor.
    executor.reset();
    driver.advance(std::chrono::seconds(2));
    EXPECT_THAT(journal, ElementsAre("A()"));
    EXPECT_THAT(outcomes, IsEmpty());
    EXPECT_THAT(events, Not(Contains("state idle")));
}

TEST_F(ShortcutExecutorTest, AFailingStepEndsOnlyItsOwnRun) {
    // Several shortcuts of one launcher start together; the first fails at once with the
    // default policy, which stops its own run and no other.
    const EntityID fail = addAction("F", "Fail", {{"message", "no network"}});
    const EntityID echo = addAction("A", "Echo", {{"text", "a"}});
    const EntityID pause = addAction("P", "Echo", {{"text", "p"}});
    std::vector<std::pair<EntityID, ExecutionOutcome>> finished;
    const Shortcut shortcuts[] = {
        Shortcut{.id = 1, .name = "Fails", .actions = {step(fail), step(echo)}},
        Shortcut{.id = 2, .name = "Second", .actions = {step(echo)}},
        Shortcut{.id = 3,
                 .name = "Third",
                 .actions = {step(pause, std::nullopt, StepRepeat{.count = 2, .delay = 1.0f}),
                             step(echo)}},
    };
    // All three runs are started before the loop turns, so they are in flight together when the
    // first one fails.
    for (const Shortcut& shortcut : shortcuts) {
        executor->execute(shortcut, store,
                          [&finished, id = shortcut.id](const ExecutionOutcome& o) {
                              finished.emplace_back(id, o);
                          });
    }
    driver.runUntilIdle();
    // P repeats at 1 second and its last delay ends at 2 seconds, when the third run reaches A; 3
    // seconds cover that. "A(p)" shows that the previous result belongs to each run and is not
    // shared between them.
    driver.advance(std::chrono::seconds(3));
    EXPECT_THAT(journal, ElementsAre("F()", "A()", "P()", "P(p)", "A(p)"));
    EXPECT_THAT(finished, ElementsAre(std::pair{EntityID{1}, ExecutionOutcome{"", "F: no network"}},
                                      std::pair{EntityID{2}, ExecutionOutcome{"a", std::nullopt}},
                                      std::pair{EntityID{3}, ExecutionOutcome{"a", std::nullopt}}));
}

TEST_F(ShortcutExecutorTest, AStopFromOutsideReachesTheRunsInFlightOnlyAndEachSaysSo) {
    const EntityID a = addAction("A", "Echo", {{"text", "a"}});
    const EntityID b = addAction("B", "Echo", {{"text", "b"}});
    std::vector<std::pair<EntityID, ExecutionOutcome>> finished;
    // Starts a run that repeats every second until it is stopped and files its outcome under the
    // shortcut's ID.
    auto startRepeating = [&](EntityID id, EntityID action) {
        executor->execute(Shortcut{.id = id,
                                   .name = "S" + description(id),
                                   .actions = {step(action)},
                                   .repeatCount = 0,
                                   .repeatPause = 1.0f},
                          store, [&finished, id](const ExecutionOutcome& outcome) {
                              finished.emplace_back(id, outcome);
                          });
    };
    startRepeating(1, a);
    startRepeating(2, b);
    driver.runUntilIdle();
    EXPECT_THAT(executor->runningShortcutIDs(), ElementsAre(1, 2));

    // One shortcut's runs stop; the other goes on.
    EXPECT_EQ(executor->stopRuns(1), 1u);
    EXPECT_EQ(executor->stopRuns(7), 0u);
    // Long enough for the one-second pause of the stopped run to end, after which it notices the
    // stop and completes; run 2 simply repeats.
    driver.advance(std::chrono::seconds(2));
    EXPECT_THAT(finished, ElementsAre(std::pair{EntityID{1}, ExecutionOutcome::stoppedWith("a")}));
    EXPECT_THAT(executor->runningShortcutIDs(), ElementsAre(2));

    // Every run stops; a run started right after the stop is not touched by it, and does not
    // revive the stopped one.
    executor->forceStop();
    // Run 2 is still in its pause here and has not yet noticed the stop. If the stop were a single
    // flag that a new start clears, run 2 would go on; the stop therefore has to be remembered for
    // each run.
    startRepeating(3, a);
    driver.advance(std::chrono::seconds(2));
    EXPECT_THAT(executor->runningShortcutIDs(), ElementsAre(3));
    ASSERT_EQ(finished.size(), 2u);
    // The second outcome is that of run 2. It is marked as stopped and also carries an error
    // message, so succeeded() is false for it.
    EXPECT_EQ(finished[1].first, 2);
    EXPECT_TRUE(finished[1].second.stopped);
    EXPECT_FALSE(finished[1].second.succeeded());
    EXPECT_EQ(finished[1].second.error, ExecutionOutcome::kStoppedMessage);

    // A stop that comes before the run's first step still ends it as stopped.
    executor->forceStop();
    start(shortcutOf({step(a)}));
    // The loop has not turned since start, so no step has run and the stopped outcome has empty
    // output.
    executor->stopRuns(1);
    driver.advance(std::chrono::seconds(2));
    EXPECT_THAT(outcomes, ElementsAre(ExecutionOutcome::stoppedWith("")));
    EXPECT_THAT(executor->runningShortcutIDs(), IsEmpty());
}

}  // namespace
}  // namespace orvex
