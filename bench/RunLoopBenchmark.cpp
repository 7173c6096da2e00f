// How fast the main loop moves work: tasks posted and drained, timers scheduled and fired on
// the manual clock, tasks handed over from another thread to a running real loop, and the
// round trip that wakes an idle one.
#include <benchmark/benchmark.h>

#include <future>
#include <thread>

#include "base/LoopDriver.h"
#include "base/RunLoop.h"

namespace orvex {
namespace {

using namespace std::chrono_literals;

void BM_PostAndDrain(benchmark::State& state) {
    ManualClock clock;
    RunLoop loop(clock);
    LoopDriver driver(loop, clock);
    const auto batch = state.range(0);
    int64_t ran = 0;
    for (auto _ : state) {
        for (int64_t i = 0; i < batch; ++i) {
            loop.post([&ran] { ++ran; });
        }
        driver.runUntilIdle();
    }
    benchmark::DoNotOptimize(ran);
    state.SetItemsProcessed(state.iterations() * batch);
}
BENCHMARK(BM_PostAndDrain)->Arg(1000);

void BM_TimerFirings(benchmark::State& state) {
    ManualClock clock;
    RunLoop loop(clock);
    LoopDriver driver(loop, clock);
    const auto batch = state.range(0);
    int64_t fired = 0;
    for (auto _ : state) {
        // Deadlines spread over a second, scheduled out of order as debounces and holds are.
        for (int64_t i = 0; i < batch; ++i) {
            loop.asyncAfter(std::chrono::microseconds((i * 7919) % 1'000'000),
                            [&fired] { ++fired; });
        }
        driver.advance(1s);
    }
    benchmark::DoNotOptimize(fired);
    state.SetItemsProcessed(state.iterations() * batch);
}
BENCHMARK(BM_TimerFirings)->Arg(1000)->Arg(100000);

// Runs the loop on a thread of its own, returning once it runs there: until then the loop
// counts the creating thread as its own, and sync() from it would run inline.
std::thread startHost(RunLoop& loop) {
    std::promise<void> running;
    std::thread host([&loop] { loop.run(); });
    loop.post([&running] { running.set_value(); });
    running.get_future().wait();
    return host;
}

void BM_CrossThreadPostToRunningLoop(benchmark::State& state) {
    RunLoop loop;
    std::thread host = startHost(loop);
    const auto batch = state.range(0);
    for (auto _ : state) {
        for (int64_t i = 0; i < batch - 1; ++i) {
            loop.post([] {});
        }
        // The last task comes back through sync(), so the batch is timed until fully run.
        loop.sync([] { return 0; });
    }
    loop.stop();
    host.join();
    state.SetItemsProcessed(state.iterations() * batch);
}
BENCHMARK(BM_CrossThreadPostToRunningLoop)->Arg(1000)->UseRealTime();

// The wake-up of an idle loop: one task handed over by another thread while the loop waits, and
// its answer handed back, so each iteration is one full round trip through the loop's wait.
void BM_WakeIdleLoopRoundTrip(benchmark::State& state) {
    RunLoop loop;
    std::thread host = startHost(loop);
    for (auto _ : state) {
        benchmark::DoNotOptimize(loop.sync([] { return 0; }));
    }
    loop.stop();
    host.join();
}
BENCHMARK(BM_WakeIdleLoopRoundTrip)->UseRealTime();

}  // namespace
}  // namespace orvex
