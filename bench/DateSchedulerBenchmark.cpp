#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "base/Clock.h"
#include "base/RunLoop.h"
#include "model/Launcher.h"
#include "triggers/DateScheduler.h"
#include "triggers/DateTriggerCalendar.h"

namespace orvex {
namespace {

DateTrigger triggerOfKind(int64_t kind) {
    DateTrigger trigger;
    trigger.kind = static_cast<DateTriggerKind>(kind);
    trigger.time = "9:30";
    if (trigger.kind != DateTriggerKind::daily) {
        trigger.days = std::vector<int64_t>{2, 4, 6, 15, 31};
    }
    return trigger;
}

// One next-fire computation with the user's calendar and zone, by kind (daily, weekly, monthly).
void BM_NextFireDate(benchmark::State& state) {
    const DateTriggerCalendar calendar({"en_US", "Europe/Berlin"});
    const DateTrigger trigger = triggerOfKind(state.range(0));
    const WallTime now = ManualClock::defaultWallStart();
    for (auto _ : state) {
        benchmark::DoNotOptimize(calendar.nextFireDate(trigger, now));
    }
}
BENCHMARK(BM_NextFireDate)->Arg(0)->Arg(1)->Arg(2);

// Starting the scheduler over a document with many date launchers, then stopping it.
void BM_StartAndStopAll(benchmark::State& state) {
    ManualClock clock;
    RunLoop loop(clock);
    std::vector<Launcher> launchers;
    for (int64_t id = 1; id <= state.range(0); ++id) {
        launchers.push_back(Launcher{static_cast<EntityID>(id), "", triggerOfKind(id % 3), ""});
    }
    auto scheduler = DateScheduler::create(loop, nullptr, {"en_US", "Europe/Berlin"});
    for (auto _ : state) {
        scheduler->start(launchers, [](EntityID) {});
        scheduler->stopAll();
        // Lets the loop drop the cancelled timers, as a running loop does.
        benchmark::DoNotOptimize(loop.nextDeadline());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_StartAndStopAll)->Arg(1000);

}  // namespace
}  // namespace orvex
