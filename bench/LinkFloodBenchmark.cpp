// A flood of links without the run token, as a hostile page or script could send them: how many
// confirmations end up waiting for the user and what the waiting ones hold in memory.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <functional>
#include <string>
#include <vector>

#include "base/SystemLog.h"
#include "links/URLSchemeHandler.h"
#include "platform/fake/MemorySecretStore.h"

namespace orvex {
namespace {

void BM_LinksWithoutTokenFlood(benchmark::State& state) {
    const bool distinct = state.range(0) != 0;
    for (auto _ : state) {
        SystemLog::setSink([](std::string_view) {});
        const auto before = ::mallinfo2().uordblks;
        auto handler = URLSchemeHandler::create(std::make_shared<fake::MemorySecretStore>());
        std::vector<std::function<void(bool)>> waiting;
        handler->onRunByName = [](const std::string& name) { return std::optional(name); };
        handler->onConfirmRun = [&waiting](const std::string&, std::function<void(bool)> reply) {
            waiting.push_back(std::move(reply));
        };
        for (int i = 0; i < 100000; ++i) {
            handler->handleURL(distinct ? "orvex://run?name=Mail" + std::to_string(i)
                                        : std::string("orvex://run?name=Mail"));
        }
        state.counters["confirmations_waiting"] = static_cast<double>(waiting.size());
        state.counters["heap_growth_kb"] =
            static_cast<double>(::mallinfo2().uordblks - before) / 1024.0;
        SystemLog::setSink(nullptr);
    }
}
BENCHMARK(BM_LinksWithoutTokenFlood)
    ->ArgName("distinct")
    ->Arg(0)
    ->Arg(1)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace orvex
