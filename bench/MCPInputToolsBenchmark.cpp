// The input and capture tools as an agent meets them, through the real `orvex mcp` over its pipes
// on a private 1920x1080 Xvfb: a JPEG screenshot of the whole screen, a press_key, and a run of 30
// clicks. Each iteration is one complete exchange (thirty for the clicks). The policy lets every
// tool run unasked ("always") and exempts them from the rate limit, so the clicks never wait for
// it. A click pauses 50 ms between moving the pointer and pressing, so that applications see the
// pointer arrive; "overhead_ms" is a click's time beyond that pause.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "support/MCPServerProcess.h"
#include "support/TemporaryHome.h"
#include "support/XvfbServer.h"

namespace orvex {
namespace {

using nlohmann::json;

constexpr double kClickPauseMs = 50.0;

struct Server {
    testing::XvfbServer xvfb{-1, "1920x1080x24"};
    testing::TemporaryHome home;
    testing::MCPServerProcess server{ORVEX_BINARY,
                                     home,
                                     "benchmark",
                                     {{"DISPLAY", xvfb.display()}},
                                     testing::MCPServerProcess::kUnlimitedPolicy};

    Server() { server.waitUntilAnswering(); }
    json call(const std::string& tool, const json& arguments) {
        return server.callTool(tool, arguments);
    }
};

bool failed(benchmark::State& state, const json& result) {
    if (!result.is_object() || result.value("isError", false)) {
        state.SkipWithError(result.dump().c_str());
        return true;
    }
    return false;
}

void BM_ScreenshotJpeg1920x1080(benchmark::State& state) {
    Server server;
    size_t bytes = 0;
    for (auto _ : state) {
        const json result = server.call("screenshot", json::object());
        if (failed(state, result)) {
            break;
        }
        bytes = result["content"][0]["data"].get_ref<const std::string&>().size();
    }
    state.counters["base64_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_ScreenshotJpeg1920x1080)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PressKey(benchmark::State& state) {
    Server server;
    for (auto _ : state) {
        if (failed(state, server.call("press_key", {{"key", "f13"}}))) {
            break;
        }
    }
}
BENCHMARK(BM_PressKey)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_ThirtyClicks(benchmark::State& state) {
    Server server;
    double totalMs = 0;
    int64_t clicks = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        for (int click = 0; click < 30; ++click) {
            if (failed(state, server.call("click", {{"x", 100 + click}, {"y", 100}}))) {
                return;
            }
        }
        totalMs +=
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count();
        clicks += 30;
    }
    const double perClick = clicks > 0 ? totalMs / static_cast<double>(clicks) : 0;
    state.counters["per_click_ms"] = perClick;
    state.counters["overhead_ms"] = perClick - kClickPauseMs;
}
BENCHMARK(BM_ThirtyClicks)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace
}  // namespace orvex
