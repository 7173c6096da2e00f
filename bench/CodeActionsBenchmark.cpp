// Steps of the command and web actions on a real loop: a shell command from spawn to result, and
// a web API call against a loopback server beside the same request made directly with libcurl,
// whose difference is what the action adds to the server's time.
#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include "base/RunLoop.h"
#include "plugins/actions/ShellCommandPlugin.h"
#include "plugins/actions/WebAPIPlugin.h"
#include "triggers/LoopbackHttpServer.h"

namespace orvex {
namespace {

// Runs one step to its end on a real loop on this thread.
PluginResult runStep(ActionPlugin& plugin, RunLoop& loop, const Parameters& params) {
    std::optional<PluginResult> result;
    plugin.start(params, ActionContext{.loop = &loop, .stop = StopSignal::create(loop)},
                 [&](PluginResult answer) {
                     result = std::move(answer);
                     loop.stop();
                 });
    if (!result) {
        loop.run();
    }
    return *result;
}

void BM_ShellCommandStep(benchmark::State& state, Parameters params) {
    RunLoop loop;
    ShellCommandPlugin plugin;
    for (auto _ : state) {
        const PluginResult result = runStep(plugin, loop, params);
        if (!result.is<PluginResult::Success>()) {
            state.SkipWithError(result.description().c_str());
            break;
        }
    }
}
BENCHMARK_CAPTURE(BM_ShellCommandStep, sh_c_true,
                  Parameters{{"command", "true"}, {"interpreter", "/bin/sh"}})
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ShellCommandStep, bin_true,
                  Parameters{{"command", "-"}, {"interpreter", "/bin/true"}, {"scriptFlag", ""}})
    ->Unit(benchmark::kMillisecond);

const std::string kAnswer = R"({"data":{"items":[{"name":"first"},{"name":"second"}]}})";

void BM_WebAPIStep(benchmark::State& state) {
    testing::LoopbackHttpServer server;
    server.setResponder([](const testing::LoopbackHttpServer::Request&) {
        return testing::LoopbackHttpServer::Answer{.body = kAnswer};
    });
    RunLoop loop;
    WebAPIPlugin plugin;
    const Parameters params{{"url", server.url("/items")}, {"resultPath", "data.items[1].name"}};
    for (auto _ : state) {
        const PluginResult result = runStep(plugin, loop, params);
        if (result != PluginResult::success("second")) {
            state.SkipWithError(result.description().c_str());
            break;
        }
    }
    state.SetLabel("the action");
}
BENCHMARK(BM_WebAPIStep)->Unit(benchmark::kMicrosecond);

size_t keep(char* data, size_t size, size_t count, void* target) {
    static_cast<std::string*>(target)->append(data, size * count);
    return size * count;
}

// The same request with a fresh libcurl handle on this thread: the server's time and the
// library's, which the action's figure includes too.
void BM_DirectCurlRequest(benchmark::State& state) {
    testing::LoopbackHttpServer server;
    server.setResponder([](const testing::LoopbackHttpServer::Request&) {
        return testing::LoopbackHttpServer::Answer{.body = kAnswer};
    });
    curl_global_init(CURL_GLOBAL_DEFAULT);
    const std::string url = server.url("/items");
    for (auto _ : state) {
        CURL* curl = curl_easy_init();
        std::string body;
        curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
        curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, keep);
        curl_easy_setopt(curl, CURLOPT_WRITEDATA, &body);
        curl_easy_perform(curl);
        curl_easy_cleanup(curl);
        benchmark::DoNotOptimize(body);
    }
    state.SetLabel("the server and libcurl alone");
}
BENCHMARK(BM_DirectCurlRequest)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace orvex
