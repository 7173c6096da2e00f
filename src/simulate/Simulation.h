#pragma once

#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/Clock.h"
#include "base/LoopDriver.h"
#include "base/Paths.h"
#include "base/RunLoop.h"
#include "model/DataStore.h"
#include "platform/EventChannel.h"
#include "platform/Platform.h"
#include "simulate/SimulationReport.h"
#include "simulate/SimulationScript.h"

namespace orvex {
class OXEngine;
class URLSchemeHandler;
namespace fake {
class FakeDesktop;
}
}  // namespace orvex

namespace orvex::simulate {

// A step that is well formed but cannot be carried out in the state the simulation has reached
// (an application that is not running, a palette button that is not shown); what() reads
// "line 7: ...".
class SimulationStepError : public SimulationScriptError {
  public:
    using SimulationScriptError::SimulationScriptError;
};

struct SimulationSettings {
    WallTime start = ManualClock::defaultWallStart();
    std::string timeZone = "UTC";
    std::string locale = "en_US";
    // Adds the engine's debug-log lines to the output.
    bool debugLog = false;
    // Receives each document the engine saves; without it nothing is written anywhere.
    std::function<void(const DataStore& store)> save{};
    // How many tasks may run at one simulated instant before the simulation gives up on a
    // runaway. Far more than any document needs at one moment; a shortcut that repeats without
    // ever waiting reaches it within seconds.
    size_t busyLimit = 100'000;
};

// The engine, with the event sources the daemon gives it, on the simulated desktop and a manual
// clock, with the main loop as the executor's worker: everything happens on the caller's thread,
// in an order that depends only on the document and the script. The engine's own files (the
// debug log, the support folder) go to `scratchHome`, never to the user's folders.
//
// Construction sets the process's time zone and locale and builds the engine; play() lets the
// engine start (after the permissions the script sets first) and then carries out the script's
// steps in order, running the machine until it is idle after each. Lives on one thread; one
// simulation per process at a time.
class Simulation {
  public:
    // Throws std::invalid_argument for an unknown time zone or locale, or a start outside the
    // clock's range.
    Simulation(DataStore document, const std::filesystem::path& scratchHome,
               SimulationSettings settings, SimulationReport::Output output);
    ~Simulation();
    Simulation(const Simulation&) = delete;
    Simulation& operator=(const Simulation&) = delete;

    // Plays every step and reports the end. Throws SimulationStepError for the first step that
    // cannot be carried out; what happened before it has been reported.
    void play(const SimulationScript& script);

    // The most time a whole simulation may cover, setClock jumps back included: well inside
    // what the clock can count.
    static constexpr Duration kLongestSimulation =
        std::chrono::duration_cast<Duration>(std::chrono::hours{24 * 36525 * 2});

    const OXEngine& engine() const { return *engine_; }
    const fake::FakeDesktop& desktop() const { return *desktop_; }

  private:
    void perform(const SimulationStep& step);
    int32_t runningApplication(const SimulationStep& step, const std::string& name) const;
    void launch(const SimulationStep& step, const step::Launch& launch);
    void changePower(const SimulationStep& step, step::PowerChange change);
    void changeNetwork(bool reachable);
    void advance(const SimulationStep& step, Duration by);
    void setClock(const SimulationStep& step, const step::SetClock& change);
    void clickPalette(const SimulationStep& step, const step::ClickPalette& click);
    void answerAlert(const SimulationStep& step, const step::AnswerAlert& answer);
    // Answers the alert on screen with the first queued answer, if both exist.
    void answerQueuedAlert();
    // Why the clock cannot move on by `by`, or nothing when it can.
    std::optional<std::string> clockMoveProblem(Duration by) const;

    struct QueuedAnswer {
        size_t button = 0;
        size_t line = 0;  // the script line that gave the answer
    };
    void pressKey(const SimulationStep& step, const step::Key& key);

    SimulationSettings settings_;
    ManualClock clock_;
    RunLoop loop_{clock_};
    LoopDriver driver_{loop_, clock_};
    std::shared_ptr<fake::FakeDesktop> desktop_;
    Platform platform_;
    SimulationReport report_;
    // The answer the reachability probe gives while a network step is played.
    std::optional<bool> probeAnswer_;
    std::shared_ptr<URLSchemeHandler> links_;
    std::shared_ptr<OXEngine> engine_;
    // What the report hears from the engine.
    std::vector<Subscription> observing_;

    std::deque<QueuedAnswer> queuedAnswers_;
    // A queued answer that did not fit the alert it met; raised once the step is over.
    std::optional<SimulationStepError> alertError_;
    bool asleep_ = false;
    std::optional<size_t> poweredOffOnLine_;
};

}  // namespace orvex::simulate
