// What one huge value costs the logs: the bytes a debug-log line, an activity-log entry and the
// full activity log keep of messages of several megabytes, how long making them takes, and the
// process's peak memory afterwards. Prints figures; nothing asserts.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <filesystem>
#include <string>

#include "base/Clock.h"
#include "base/LogText.h"
#include "engine/ActivityLog.h"
#include "engine/DebugLog.h"

namespace {

using namespace orvex;

double peakResidentMebibytes() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

// A step's error holding a 3.6 MB value with a credential in front.
std::string hugeMessage(size_t bytes) {
    return "Fetch: request failed, password=hunter2secret body=" + std::string(bytes, 'x');
}

void BM_LineOfAHugeMessage(benchmark::State& state) {
    const std::string message = hugeMessage(static_cast<size_t>(state.range(0)));
    size_t kept = 0;
    for (auto _ : state) {
        const std::string line = LogText::forLine(message);
        kept = line.size();
        benchmark::DoNotOptimize(line.data());
    }
    state.counters["messageBytes"] = static_cast<double>(message.size());
    state.counters["lineBytes"] = static_cast<double>(kept);
}
BENCHMARK(BM_LineOfAHugeMessage)->Arg(3 << 20)->Arg(14 << 20)->Unit(benchmark::kMillisecond);

void BM_DebugFileAfterHugeLines(benchmark::State& state) {
    const auto folder = std::filesystem::temp_directory_path() / "orvex-bench-debuglog";
    std::filesystem::remove_all(folder);
    const DebugLog log(folder);
    const std::string message = hugeMessage(3 << 20);
    for (auto _ : state) {
        log.write(message);
    }
    std::error_code error;
    state.counters["fileBytes"] =
        static_cast<double>(std::filesystem::file_size(folder / DebugLog::kEngineFileName, error));
    std::filesystem::remove_all(folder);
}
BENCHMARK(BM_DebugFileAfterHugeLines)->Iterations(100)->Unit(benchmark::kMillisecond);

// A thousand failing repetitions with 3.6 MB messages fill the activity log to its capacity.
void BM_ActivityLogOfHugeFailures(benchmark::State& state) {
    const std::string message = hugeMessage(3600 * 1000);
    size_t held = 0;
    for (auto _ : state) {
        ActivityLog log;
        for (size_t entry = 0; entry < ActivityLog::kCapacity; ++entry) {
            log.append(ActivityLogEntry::make("Fetch", message, true, WallTime{}));
        }
        held = 0;
        for (const auto& entry : log.entries()) {
            held += entry.shortcutName.size() + entry.message.size();
        }
    }
    state.counters["entries"] = static_cast<double>(ActivityLog::kCapacity);
    state.counters["textBytesHeld"] = static_cast<double>(held);
    state.counters["peakRSS_MiB"] = peakResidentMebibytes();
}
BENCHMARK(BM_ActivityLogOfHugeFailures)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
