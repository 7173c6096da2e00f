// A launcher fired in a large document: the scan of every shortcut for the ones that use it, the
// debug lines and the hand-over of the one eligible shortcut to the executor.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "base/LoopDriver.h"
#include "engine/OXEngine.h"
#include "platform/fake/FakeDesktop.h"
#include "support/TemporaryHome.h"

namespace orvex {
namespace {

void BM_FireShortcutsForLauncher(benchmark::State& state) {
    const auto shortcuts = static_cast<EntityID>(state.range(0));
    const testing::TemporaryHome home;
    ManualClock clock;
    RunLoop loop{clock};
    LoopDriver driver{loop, clock};
    const Platform platform = fake::makeFakePlatform(loop);

    // Every shortcut has one step and its own launcher; the fired launcher is the last one's.
    DataStore store;
    for (EntityID id = 1; id <= shortcuts; ++id) {
        store.actions.push_back(Action{.id = id, .name = "Step", .pluginClass = "Missing"});
        store.launchers.push_back(Launcher{.id = id, .name = "L", .trigger = ContextTrigger{}});
        Shortcut shortcut{.id = id, .name = "Shortcut " + std::to_string(id), .isActive = true};
        shortcut.actions.push_back(ActionReference{.id = id});
        shortcut.launchers.push_back(LauncherReference{.id = id});
        store.shortcuts.push_back(std::move(shortcut));
    }
    OXEngineConfiguration config;
    config.worker = &loop;
    config.storage.loadAtStart = [&store] { return store; };
    auto engine = OXEngine::create(loop, platform, home.paths(), std::move(config));
    driver.runUntilIdle();

    for (auto _ : state) {
        engine->fireShortcutsForLauncher(shortcuts);
        state.PauseTiming();
        driver.runUntilIdle();
        state.ResumeTiming();
    }
    engine.reset();
    OXEngine::resetShared();
}
BENCHMARK(BM_FireShortcutsForLauncher)->Arg(10000)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace orvex
