// The engine bridge's answer to one request line, with the engine on the simulated desktop and
// its main loop driven on a manual clock. The request is answered on the main loop, so the
// engine's tools run at once instead of hopping across; the clock then moves on a second so that
// runs the request started can finish.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "base/LoopDriver.h"
#include "base/SystemLog.h"
#include "engine/OXEngine.h"
#include "mcp/bridge/MCPBridge.h"
#include "mcp/bridge/MCPBridgeService.h"
#include "platform/fake/FakeDesktop.h"
#include "support/TemporaryHome.h"

namespace {

using namespace orvex;
using namespace orvex::mcp;

struct Harness {
    Harness() {
        SystemLog::setSink([](std::string_view) {});
        DataStore store;
        store.shortcuts.push_back(
            Shortcut{.id = store.takeNextID(EntityKind::shortcut), .name = "Greet"});
        OXEngineConfiguration configuration;
        configuration.worker = &loop;
        configuration.storage.loadAtStart = [store] { return store; };
        configuration.storage.save = [](const DataStore&) {};
        engine = OXEngine::create(loop, platform, home.paths(), configuration);
        driver.setBusyLimit(100000);
        driver.runUntilIdle();
        bridge = std::make_shared<MCPBridge>(engine, clock, home / "no-shortcuts-command");
        service = std::make_unique<MCPBridgeService>(loop, bridge, home.paths().supportFolder());
    }

    orvex::testing::TemporaryHome home;
    ManualClock clock;
    RunLoop loop{clock};
    LoopDriver driver{loop, clock};
    std::shared_ptr<fake::FakeDesktop> desktop;
    Platform platform = fake::makeFakePlatform(loop, &desktop);
    std::shared_ptr<OXEngine> engine;
    std::shared_ptr<MCPBridge> bridge;
    std::unique_ptr<MCPBridgeService> service;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Harness* harness = new Harness;
    // The first byte says whether the socket found the line too long.
    const bool tooLong = size > 0 && data[0] == '!';
    const LocalRequest request{std::string(reinterpret_cast<const char*>(data), size), tooLong};
    harness->loop.post([request] { harness->service->answer(request); });
    try {
        harness->driver.runUntilIdle();
        harness->driver.advance(std::chrono::seconds(1));
    } catch (const LoopBusyError&) {
        // A shortcut that never waits; the busy limit stopped it, as `orvex simulate` would.
    }
    return 0;
}
