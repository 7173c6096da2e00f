// The front application changing on a private openbox desktop until the engine has run the
// shortcut of the launcher that waits for it: the activation request to the window manager, its
// _NET_ACTIVE_WINDOW change, the workspace's PropertyNotify, the loop's delivery, the process
// monitor, the launcher and the executor's first step. Each iteration switches between two test
// window clients, so that every one is a real change of the front application.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

#include "engine/OXEngine.h"
#include "engine/ProcessMonitorEventSource.h"
#include "platform/fake/FakeDesktop.h"
#include "platform/linux/x11/X11Workspace.h"
#include "platform/x11/OpenboxDesktop.h"
#include "platform/x11/TestDesktopEntries.h"
#include "plugins/ActionPlugin.h"
#include "support/TemporaryHome.h"
#include "triggers/ProcessMonitor.h"

namespace orvex {
namespace {

using Steady = std::chrono::steady_clock;
using testing::OpenboxDesktop;
using testing::TestDesktopEntries;

// Notes when the shortcut's step runs.
class StampPlugin final : public InstantActionPlugin {
  public:
    explicit StampPlugin(std::optional<Steady::time_point>& stamp) : stamp_(stamp) {}
    PluginResult execute(const Parameters&) override {
        stamp_ = Steady::now();
        return PluginResult::success("");
    }

  private:
    std::optional<Steady::time_point>& stamp_;
};

void FrontApplicationChangeToLauncherFired(benchmark::State& state) {
    if (!OpenboxDesktop::isInstalled()) {
        state.SkipWithError(testing::kOpenboxMissing);
        return;
    }
    const TestDesktopEntries& entries = TestDesktopEntries::instance();
    OpenboxDesktop desktop;
    ::setenv("DISPLAY", desktop.display().c_str(), 1);
    const testing::TemporaryHome home;
    RunLoop loop;
    Platform platform = fake::makeFakePlatform(loop);
    auto workspace = x11::X11Workspace::connect(desktop.display().c_str(), loop);
    platform.workspace = workspace;

    // Either application coming to the front runs a one-step shortcut.
    DataStore store;
    store.actions.push_back(Action{.id = 1, .name = "Stamp", .pluginClass = "Stamp"});
    const std::string paths[] = {entries.file(),
                                 entries.file(TestDesktopEntries::kOtherIdentifier)};
    for (EntityID id = 1; id <= 2; ++id) {
        store.launchers.push_back(Launcher{
            .id = id,
            .name = "L",
            .trigger = ApplicationTrigger{ApplicationEvent::becameFrontmost, paths[id - 1]}});
        Shortcut shortcut{.id = id, .name = "In front " + std::to_string(id), .isActive = true};
        shortcut.actions.push_back(ActionReference{.id = 1});
        shortcut.launchers.push_back(LauncherReference{.id = id});
        store.shortcuts.push_back(std::move(shortcut));
    }
    OXEngineConfiguration config;
    config.worker = &loop;
    config.storage.loadAtStart = [&store] { return store; };
    auto engine = OXEngine::create(loop, platform, home.paths(), std::move(config));
    std::optional<Steady::time_point> fired;
    engine->pluginRunner()->registerPlugin(std::make_shared<StampPlugin>(fired), "Stamp");
    engine->addEventSource(
        std::make_shared<ProcessMonitorEventSource>(ProcessMonitor::create(platform.workspace)));

    const auto runUntilFired = [&] {
        const auto bound = Steady::now() + std::chrono::seconds(10);
        while (!fired && Steady::now() < bound) {
            if (!loop.performNext()) {
                loop.pollDescriptors(std::chrono::milliseconds(1));
            }
        }
        return fired.has_value();
    };
    auto first = desktop.startClient({"--class", TestDesktopEntries::kWindowClass});
    auto second = desktop.startClient({"--class", TestDesktopEntries::kOtherWindowClass});
    const int32_t pids[] = {first.process->pid(), second.process->pid()};
    runUntilFired();

    size_t turn = 0;
    std::vector<double> samples;
    for (auto _ : state) {
        // What is left of the last change (the old front's deactivation) is taken in first.
        while (loop.performNext()) {
        }
        fired.reset();
        const auto start = Steady::now();
        workspace->activate(pids[turn++ % 2]);
        if (!runUntilFired()) {
            state.SkipWithError("the launcher never fired");
            break;
        }
        const double seconds = std::chrono::duration<double>(*fired - start).count();
        samples.push_back(seconds * 1000);
        state.SetIterationTime(seconds);
    }
    // The target is on the median: one slow change among many is the window manager's, not ours.
    std::sort(samples.begin(), samples.end());
    if (!samples.empty()) {
        state.counters["median_ms"] = samples[samples.size() / 2];
        state.counters["p90_ms"] = samples[samples.size() * 9 / 10];
        state.counters["max_ms"] = samples.back();
    }
    engine.reset();
    OXEngine::resetShared();
    platform.workspace.reset();
    workspace.reset();
}
BENCHMARK(FrontApplicationChangeToLauncherFired)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(300);

}  // namespace
}  // namespace orvex
