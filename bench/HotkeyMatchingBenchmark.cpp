// What one key event costs the hotkey handler with a document of 10000 hotkey launchers: the
// reference scan over every launcher against the index, for a key that matches nothing (nearly
// every key a user types) and for one that matches, on the way down and on the way up.
#include <benchmark/benchmark.h>

#include "platform/KeyEvent.h"
#include "triggers/HotkeyIndex.h"
#include "triggers/HotkeyMatcher.h"

namespace orvex {
namespace {

constexpr size_t launcherCount = 10000;

// A large but plausible document: chords over every key with every modifier combination, some
// holding, repeating or firing on release, and two- and three-stroke sequences behind
// Control+Option chords. No launcher uses a key without modifiers, so a bare A matches nothing.
const std::vector<Launcher>& document() {
    static const std::vector<Launcher> launchers = [] {
        std::vector<Launcher> result;
        result.reserve(launcherCount);
        const uint64_t mods[] = {KeyFlags::command,
                                 KeyFlags::control,
                                 KeyFlags::option,
                                 KeyFlags::shift | KeyFlags::command,
                                 KeyFlags::control | KeyFlags::option,
                                 KeyFlags::command | KeyFlags::option,
                                 KeyFlags::control | KeyFlags::shift,
                                 KeyFlags::command | KeyFlags::control | KeyFlags::option};
        for (size_t i = 0; result.size() < launcherCount; ++i) {
            HotkeyTrigger trigger{.keycode = static_cast<int64_t>(1 + i % 120),
                                  .modifiers = mods[(i / 120) % 8]};
            switch (i % 10) {
                case 0:
                    trigger.holdDuration = 1.f;
                    break;
                case 1:
                    trigger.releaseOnly = true;
                    break;
                case 2:
                    trigger.repeatEnabled = true;
                    break;
                case 3:
                case 4:
                    trigger.modifiers = KeyFlags::control | KeyFlags::option;
                    trigger.keycode = static_cast<int64_t>(i % 7);
                    trigger.secondKeycode = static_cast<int64_t>((i / 7) % 120);
                    if (i % 3 == 0) {
                        trigger.sequenceStrokes.push_back({static_cast<int64_t>(i % 50), 0});
                    }
                    break;
                default:
                    break;
            }
            result.push_back({.id = static_cast<EntityID>(i + 1),
                              .name = "L" + std::to_string(i + 1),
                              .trigger = trigger});
        }
        return result;
    }();
    return launchers;
}

const HotkeyStroke unmatched{KeyCodes::a, 0};
// Launcher 6 (index 5): Command+key 6, a plain chord, deferred to its release on the way down.
const HotkeyStroke matched{6, KeyFlags::command};
// Launcher 3 (index 2) repeats on key 3 and launcher 2 (index 1) fires on the release of key 2.
const HotkeyStroke repeatingKey{3, KeyFlags::command};
const HotkeyStroke releaseOnlyChord{2, KeyFlags::command};

const std::vector<HotkeyStroke> emptyBuffer;
const HotkeyPressState idleState;

void BM_ScanKeyDown(benchmark::State& state, HotkeyStroke stroke) {
    const auto& launchers = document();
    for (auto _ : state) {
        benchmark::DoNotOptimize(HotkeyMatcher::keyDown(launchers, emptyBuffer, stroke));
    }
}

void BM_IndexKeyDown(benchmark::State& state, HotkeyStroke stroke) {
    const HotkeyIndex index(document());
    for (auto _ : state) {
        benchmark::DoNotOptimize(index.keyDown(emptyBuffer, stroke));
    }
}

void BM_ScanKeyUp(benchmark::State& state, HotkeyStroke stroke) {
    const auto& launchers = document();
    for (auto _ : state) {
        benchmark::DoNotOptimize(HotkeyMatcher::keyUp(launchers, emptyBuffer, stroke, idleState));
    }
}

void BM_IndexKeyUp(benchmark::State& state, HotkeyStroke stroke) {
    const HotkeyIndex index(document());
    for (auto _ : state) {
        benchmark::DoNotOptimize(index.keyUp(emptyBuffer, stroke, idleState));
    }
}

void BM_IndexRebuild(benchmark::State& state) {
    HotkeyIndex index;
    for (auto _ : state) {
        index.rebuild(document());
        benchmark::DoNotOptimize(index.size());
    }
}

BENCHMARK_CAPTURE(BM_ScanKeyDown, noMatch, unmatched);
BENCHMARK_CAPTURE(BM_IndexKeyDown, noMatch, unmatched);
BENCHMARK_CAPTURE(BM_ScanKeyDown, match, matched);
BENCHMARK_CAPTURE(BM_IndexKeyDown, match, matched);
BENCHMARK_CAPTURE(BM_ScanKeyUp, noMatch, unmatched);
BENCHMARK_CAPTURE(BM_IndexKeyUp, noMatch, unmatched);
BENCHMARK_CAPTURE(BM_ScanKeyUp, repeatStops, repeatingKey);
BENCHMARK_CAPTURE(BM_IndexKeyUp, repeatStops, repeatingKey);
BENCHMARK_CAPTURE(BM_ScanKeyUp, releaseFires, releaseOnlyChord);
BENCHMARK_CAPTURE(BM_IndexKeyUp, releaseFires, releaseOnlyChord);
BENCHMARK(BM_IndexRebuild)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace orvex
