// How fast the engine bridge answers: round trips of orvex_engine_status from the MCP server's
// client, through the owner-only socket and the bridge's request queue, to the engine on its main
// loop and back. A thread runs the loop, standing in for the daemon's main thread.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "base/Paths.h"
#include "base/RunLoop.h"
#include "engine/OXEngine.h"
#include "mcp/bridge/MCPBridge.h"
#include "mcp/bridge/MCPBridgeService.h"
#include "mcp/server/MCPBridgeClient.h"
#include "platform/fake/FakeDesktop.h"

namespace orvex {
namespace {

// The daemon's pieces on the simulated desktop, rooted in a fresh temporary folder that is
// removed afterwards. The engine and the bridge service are made and dropped on the loop's
// thread, as the daemon does on its main thread.
struct BridgeHost {
    std::filesystem::path root;
    RunLoop loop;
    std::thread mainThread;
    std::shared_ptr<OXEngine> engine;
    std::unique_ptr<mcp::MCPBridgeService> service;

    BridgeHost() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "orvex-bench-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) {
            throw std::runtime_error("cannot create a temporary folder");
        }
        root = pattern;
        mainThread = std::thread([this] { loop.run(); });
        loop.sync([this] {
            PathRoots roots;
            roots.dataHome = root / "data";
            roots.stateHome = root / "state";
            roots.configHome = root / "config";
            const Paths paths(roots);
            engine = OXEngine::create(loop, fake::makeFakePlatform(loop), paths);
            auto bridge = std::make_shared<mcp::MCPBridge>(engine, loop.clock());
            service = std::make_unique<mcp::MCPBridgeService>(loop, bridge, paths.supportFolder());
            if (!service->start()) {
                throw std::runtime_error("the bridge did not start listening");
            }
        });
    }

    ~BridgeHost() {
        loop.sync([this] {
            service.reset();
            engine.reset();
            OXEngine::resetShared();
        });
        loop.stop();
        mainThread.join();
        std::error_code ignored;
        std::filesystem::remove_all(root, ignored);
    }
};

void BM_EngineStatusRoundTrip(benchmark::State& state) {
    BridgeHost host;
    mcp::MCPBridgeClient client(host.service->endpoint());
    const nlohmann::json arguments = nlohmann::json::object();
    for (auto _ : state) {
        const mcp::MCPBridgeCallResult result =
            client.call("orvex_engine_status", arguments, "benchmark", std::chrono::seconds(5));
        if (!result.value) {
            state.SkipWithError(("the bridge failed: " + result.errorDescription).c_str());
            break;
        }
        benchmark::DoNotOptimize(result);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_EngineStatusRoundTrip)->UseRealTime();

}  // namespace
}  // namespace orvex
