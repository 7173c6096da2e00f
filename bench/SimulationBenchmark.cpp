// How long a simulated day takes: a document whose launchers fire all day long (a date launcher
// repeating every minute, hourly schedules, a hotkey pressed every few minutes, application
// switches), played in-process on the manual clock with its whole output produced.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "simulate/Simulation.h"

namespace {

using namespace orvex;
using namespace orvex::simulate;

// Builds 27 launchers (one repeating date, 24 hourly dates, a hotkey and an application trigger),
// each with a shortcut of its own. All the shortcuts refer to the same zero-second action.
DataStore busyDocument() {
    DataStore store;
    const EntityID action = store.takeNextID(EntityKind::action);
    store.actions.push_back(Action{.id = action,
                                   .name = "Wait",
                                   .pluginClass = "PauseShortcut",
                                   .params = {{"actionType", 0}, {"seconds", 0.0}}});
    // The launcher takes its ID first because the shortcut finds it by that ID alone.
    auto bind = [&](const std::string& name, TriggerType trigger) {
        const EntityID launcher = store.takeNextID(EntityKind::launcher);
        store.launchers.push_back(Launcher{.id = launcher, .name = name, .trigger = trigger});
        const EntityID shortcut = store.takeNextID(EntityKind::shortcut);
        store.shortcuts.push_back(Shortcut{.id = shortcut,
                                           .name = name,
                                           .actions = {ActionReference{.id = action}},
                                           .launchers = {LauncherReference{.id = launcher}}});
    };
    DateTrigger everyMinute;
    everyMinute.time = "0:01";
    everyMinute.repeatMode = DateRepeatMode::continuous;
    everyMinute.repeatInterval = "60";
    bind("Every minute", everyMinute);
    // Gives "0:30" for hour 0 up to "23:30" for hour 23.
    for (int hour = 0; hour < 24; ++hour) {
        DateTrigger hourly;
        hourly.time = std::to_string(hour) + ":30";
        bind("At " + std::to_string(hour), hourly);
    }
    HotkeyTrigger f5;
    // Must equal the keyCode that dayScript() presses, or the presses match no launcher.
    f5.keycode = 96;
    bind("F5", f5);
    ApplicationTrigger editorInFront;
    editorInFront.event = ApplicationEvent::becameFrontmost;
    // The same path dayScript() launches the Editor with; its later activations give just the
    // app's name.
    editorInFront.applicationPath = "/e";
    bind("Editor in front", editorInFront);
    return store;
}

// Writes one JSON event per line: 2 launches, then 144 slots of 3 events, 434 in all. Time moves
// only by the advances, 144 × 10 = 1440 minutes, which is one day.
std::string dayScript() {
    std::string script = R"({"event":"launch","app":"Editor","path":"/e"})"
                         "\n"
                         R"({"event":"launch","app":"Browser","path":"/b"})"
                         "\n";
    // Every ten minutes: a key press and a switch of the front application.
    for (int slot = 0; slot < 144; ++slot) {
        script += R"({"event":"press","keyCode":96})"
                  "\n";
        // Even slots name the Editor and odd ones the Browser, so consecutive activations never
        // name the same application.
        script += slot % 2 == 0 ? R"({"event":"activate","app":"Editor"})"
                                : R"({"event":"activate","app":"Browser"})";
        script += "\n";
        script += R"({"event":"advance","minutes":10})"
                  "\n";
    }
    return script;
}

// The document and the parsed script are made once, outside the timing; setting up and tearing
// down a Simulation is timed with each day played.
void BM_SimulatedDay(benchmark::State& state) {
    const DataStore document = busyDocument();
    const SimulationScript script = SimulationScript::parse(dayScript());
    const auto scratch = std::filesystem::temp_directory_path() / "orvex-bench-simulation";
    size_t lines = 0;
    for (auto _ : state) {
        // Starts again each iteration, so the counter reports one day's output, not a sum.
        lines = 0;
        Simulation simulation(document, scratch, {}, [&lines](const SimulationReport::Line& line) {
            // Serializing each line is part of the measured cost, and DoNotOptimize keeps the
            // unused text from being optimized away.
            benchmark::DoNotOptimize(line.dump());
            ++lines;
        });
        simulation.play(script);
    }
    // Runs once the last Simulation, local to the loop body, is destroyed.
    std::filesystem::remove_all(scratch);
    state.counters["output_lines"] = static_cast<double>(lines);
    state.counters["steps"] = static_cast<double>(script.steps.size());
}
BENCHMARK(BM_SimulatedDay)->Unit(benchmark::kMillisecond);

}  // namespace
