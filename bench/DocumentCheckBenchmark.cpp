// What `orvex check` costs on large documents: every shortcut refers to its own action and
// launcher, and every action names a kind that does not exist, so each reference is looked up and
// each action warned about. The time should grow with the document, not with its square; the
// warnings' text is reported in bytes. Prints figures; nothing asserts.
#include <benchmark/benchmark.h>

#include <string>

#include "engine/DocumentCheck.h"
#include "model/DataStore.h"
#include "model/DocumentCodec.h"

namespace {

using namespace orvex;

std::string largeDocument(int64_t shortcuts) {
    DataStore store;
    for (int64_t index = 1; index <= shortcuts; ++index) {
        const auto id = static_cast<EntityID>(index);
        store.actions.push_back(
            Action{.id = id, .name = "Step", .pluginClass = "NoSuchKind" + std::to_string(index)});
        Launcher launcher;
        launcher.id = id;
        launcher.name = "Key";
        launcher.trigger = HotkeyTrigger{.keycode = index % 120, .modifiers = 0x40000};
        store.launchers.push_back(launcher);
        Shortcut shortcut{.id = id, .name = "Shortcut " + std::to_string(index)};
        shortcut.actions = {ActionReference{.id = id}};
        shortcut.launchers = {LauncherReference{.id = id}};
        shortcut.contexts = {ContextReference{.id = id % 50 + 1}};
        store.shortcuts.push_back(std::move(shortcut));
    }
    for (EntityID id = 1; id <= 50; ++id) {
        store.contexts.push_back(Context{.id = id, .name = "Context"});
    }
    return encodeJsonText(store);
}

void BM_CheckLargeDocument(benchmark::State& state) {
    const std::string text = largeDocument(state.range(0));
    size_t warningBytes = 0;
    for (auto _ : state) {
        const std::vector<DocumentProblem> problems = checkDocument(text);
        warningBytes = 0;
        for (const DocumentProblem& problem : problems) {
            warningBytes += problem.message.size();
        }
        benchmark::DoNotOptimize(problems.data());
    }
    state.counters["documentBytes"] = static_cast<double>(text.size());
    state.counters["warningBytes"] = static_cast<double>(warningBytes);
}
BENCHMARK(BM_CheckLargeDocument)
    ->Arg(10'000)
    ->Arg(40'000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

}  // namespace
