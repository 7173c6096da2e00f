// The executor's own cost per step: a shortcut of no-op steps, each writing its debug lines to a
// real debug file, run with the main loop as the worker so that no thread hand-over is counted.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>

#include "base/LoopDriver.h"
#include "engine/DebugLog.h"
#include "engine/ShortcutExecutor.h"
#include "platform/fake/FakeDesktop.h"
#include "plugins/ActionPlugin.h"
#include "support/TemporaryHome.h"

namespace orvex {
namespace {

constexpr int kSteps = 100;

// Returns a finished result at once and ignores its parameters, so practically all the measured
// time is spent around the step, not in it.
class NoOpPlugin final : public InstantActionPlugin {
  public:
    PluginResult execute(const Parameters&) override { return PluginResult::done(); }
};

// Sets up the runner, log and document once, outside the timed loop; an iteration is one complete
// run of the 100-step shortcut.
void BM_ExecutorNoOpStep(benchmark::State& state) {
    const testing::TemporaryHome home;
    ManualClock clock;
    RunLoop loop{clock};
    LoopDriver driver{loop, clock};
    const Platform platform = fake::makeFakePlatform(loop);
    auto runner = std::make_shared<PluginRunner>();
    runner->registerPlugin(std::make_shared<NoOpPlugin>(), "NoOp");
    auto executor = ShortcutExecutor::create(runner, platform, loop, loop);
    const DebugLog debugLog(home.root() / "logs", clock);
    // The log is captured by reference, so it has to exist for as long as the executor may emit
    // lines. Writing happens within the timed region and is part of the step's cost.
    executor->onDebugLine = [&debugLog](const std::string& line) { debugLog.write(line); };

    DataStore store;
    Shortcut shortcut{.id = 1, .name = "No-op steps", .isActive = true};
    for (EntityID id = 1; id <= kSteps; ++id) {
        // The plug-in class has to equal the name registered above for the step to reach the no-op
        // plug-in.
        store.actions.push_back(Action{.id = id,
                                       .name = "Step " + std::to_string(id),
                                       .pluginClass = "NoOp",
                                       .params = {{"text", "a few words"}, {"count", 3}}});
        shortcut.actions.push_back(ActionReference{.id = id});
    }

    for (auto _ : state) {
        // Execution and draining are timed together, so a run is over before the next begins.
        executor->execute(shortcut, store);
        driver.runUntilIdle();
    }
    state.SetItemsProcessed(state.iterations() * kSteps);
    // Seconds per step as an inverted rate: 200 iterations, or 20000 steps, in 0.1 s give 5e-6.
    state.counters["us_per_step"] =
        benchmark::Counter(static_cast<double>(state.iterations() * kSteps),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert,
                           benchmark::Counter::OneK::kIs1000);
}
BENCHMARK(BM_ExecutorNoOpStep)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace orvex
