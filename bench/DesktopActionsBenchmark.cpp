// A shortcut of 100 desktop steps (typed text, a key combination, a clipboard change, in turn) on
// the simulated desktop, run by the executor, beside the same steps started directly on their
// plug-ins: the difference per step is what the executor, the runner's placeholders and the
// plug-ins' parameter checks add to the desktop's own work.
#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/LoopDriver.h"
#include "engine/ShortcutExecutor.h"
#include "platform/fake/FakeDesktop.h"
#include "plugins/actions/ActionPluginRegistry.h"

namespace orvex {
namespace {

// Sets how many steps one iteration runs; desktopSteps and perStep both use it, so the reported
// time per step stays right when it changes.
constexpr int kSteps = 100;

// Picks each step's kind from its id modulo 3: id 1 presses keys, id 2 sets the clipboard, id 3
// types, and so on. With 100 steps that makes 34 key presses and 33 of each other kind.
std::vector<Action> desktopSteps() {
    std::vector<Action> steps;
    for (EntityID id = 1; id <= kSteps; ++id) {
        switch (id % 3) {
            case 0:
                steps.push_back({.id = id,
                                 .name = "Type",
                                 .pluginClass = "KeyboardShortcut",
                                 .params = {{"text", "Hello there"}, {"usePaste", false}}});
                break;
            case 1:
                steps.push_back({.id = id,
                                 .name = "Keys",
                                 .pluginClass = "KeyShortcut",
                                 .params = {{"keycode", 40}, {"modifiers", 0x40000}}});
                break;
            default:
                steps.push_back({.id = id,
                                 .name = "Clipboard",
                                 .pluginClass = "ClipboardShortcut",
                                 .params = {{"action", "set"}, {"text", "copied text"}}});
        }
    }
    return steps;
}

// Member order matters here: the loop needs the clock, and the driver needs both. The `desktop`
// pointer must be declared before `platform`, whose initializer fills it in; the constructor body
// can then use it, since it runs after all members are initialized.
struct Desktop {
    ManualClock clock;
    RunLoop loop{clock};
    LoopDriver driver{loop, clock};
    std::shared_ptr<fake::FakeDesktop> desktop;
    std::shared_ptr<const Platform> platform =
        std::make_shared<const Platform>(fake::makeFakePlatform(loop, &desktop));
    // A long run would otherwise keep every journal record.
    Desktop() { desktop->journal().setKeepsRecords(false); }
};

// Call this after the timing loop, when the iteration count is final. The inverted rate is seconds
// per step: 1000 iterations are 100000 steps, so 0.5 s gives 5e-6, which the console shows with a
// micro prefix.
void perStep(benchmark::State& state) {
    state.SetItemsProcessed(state.iterations() * kSteps);
    state.counters["us_per_step"] =
        benchmark::Counter(static_cast<double>(state.iterations() * kSteps),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert,
                           benchmark::Counter::OneK::kIs1000);
}

void BM_DesktopShortcutThroughTheExecutor(benchmark::State& state) {
    Desktop desktop;
    auto runner = std::make_shared<PluginRunner>();
    for (auto& [name, plugin] : makeActionPlugins({})) {
        runner->registerPlugin(plugin, std::string(name));
    }
    // The same loop serves as both loops, so the one driver below runs everything on this thread.
    auto executor = ShortcutExecutor::create(runner, *desktop.platform, desktop.loop, desktop.loop);
    DataStore store;
    Shortcut shortcut{.id = 1, .name = "Desktop steps", .isActive = true};
    store.actions = desktopSteps();
    for (const Action& action : store.actions) {
        shortcut.actions.push_back(ActionReference{.id = action.id});
    }
    for (auto _ : state) {
        executor->execute(shortcut, store);
        // Draining the loop inside the timed region counts the work posted there and leaves none
        // of it for the next iteration.
        desktop.driver.runUntilIdle();
    }
    perStep(state);
}
BENCHMARK(BM_DesktopShortcutThroughTheExecutor)->Unit(benchmark::kMicrosecond);

// Shares the steps, the simulated desktop and the metric with the executor's benchmark, so the two
// figures can be subtracted.
void BM_DesktopStepsStartedDirectly(benchmark::State& state) {
    Desktop desktop;
    std::map<std::string, std::shared_ptr<ActionPlugin>> plugins;
    for (auto& [name, plugin] : makeActionPlugins({})) {
        plugins[std::string(name)] = plugin;
    }
    const std::vector<Action> steps = desktopSteps();
    // One context and one stop signal serve every step of every iteration.
    const ActionContext context{.platform = desktop.platform,
                                .loop = &desktop.loop,
                                .stop = StopSignal::create(desktop.loop)};
    for (auto _ : state) {
        // Starts all 100 steps without waiting for each to report its result; the loop is drained
        // once, after the last. Every class named by desktopSteps must be a key of the map.
        for (const Action& action : steps) {
            plugins[action.pluginClass]->start(action.params, context, [](PluginResult result) {
                benchmark::DoNotOptimize(result);
            });
        }
        desktop.driver.runUntilIdle();
    }
    perStep(state);
}
BENCHMARK(BM_DesktopStepsStartedDirectly)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace orvex
