#include <gtest/gtest.h>

#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "base/LoopDriver.h"
#include "engine/OXEngine.h"
#include "mcp/bridge/MCPBridge.h"
#include "platform/fake/FakeDesktop.h"
#include "plugins/ActionPlugin.h"
#include "support/TemporaryHome.h"

namespace orvex::mcp {
namespace {

using nlohmann::json;

class Succeeds final : public InstantActionPlugin {
  public:
    PluginResult execute(const Parameters&) override { return PluginResult::success("ok"); }
};

// The bridge tools over an engine on the simulated desktop, its main loop (also the executor's
// worker) driven by the test's thread.
class MCPBridgeToolsTest : public ::testing::Test {
  protected:
    void makeEngine(DataStore store) {
        OXEngineConfiguration configuration;
        configuration.worker = &loop;
        configuration.storage.loadAtStart = [store] { return store; };
        configuration.storage.save = [](const DataStore&) {};
        engine = OXEngine::create(loop, platform, home.paths(), configuration);
        engine->pluginRunner()->registerPlugin(std::make_shared<Succeeds>(), "Succeeds");
        driver.runUntilIdle();
        bridge = std::make_shared<MCPBridge>(engine, clock);
    }

    void TearDown() override {
        bridge.reset();
        engine.reset();
        OXEngine::resetShared();
    }

    orvex::testing::TemporaryHome home;
    ManualClock clock;
    RunLoop loop{clock};
    LoopDriver driver{loop, clock};
    std::shared_ptr<fake::FakeDesktop> desktop;
    Platform platform = fake::makeFakePlatform(loop, &desktop);
    std::shared_ptr<OXEngine> engine;
    std::shared_ptr<MCPBridge> bridge;
};

TEST_F(MCPBridgeToolsTest, DescribedActionsKeepNoCredentialWhateverTheKey) {
    DataStore store;
    const EntityID action = store.takeNextID(EntityKind::action);
    store.actions.push_back(Action{
        .id = action,
        .name = "Call API",
        .pluginClass = "WebAPIAction",
        .params = {{"url", "https://api.example.com/v1?api_key=sk-live-1234567890&q=1"},
                   {"headers", AnyCodable::Array{"Authorization: Bearer abcdefghijklmnop",
                                                 "Accept: text/plain"}},
                   {"header", AnyCodable::Map{{"value", "Basic dXNlcjpodW50ZXIy"},
                                              {"name", "Authorization"}}},
                   {"login", "https://bob:hunter2secret@example.com/"},
                   {"stored", "Bearer __ORVEX_KEYCHAIN__:webapi.7"},
                   {"apiToken", "plain-token-value"},
                   {"method", "GET"}},
    });
    store.shortcuts.push_back(Shortcut{.id = store.takeNextID(EntityKind::shortcut),
                                       .name = "Fetch",
                                       .actions = {ActionReference{.id = action}}});
    makeEngine(store);

    const json described = bridge->handleToolCall("orvex_describe_shortcut", {{"name", "fetch"}});
    const json& step = described["actions"][0];
    const std::string text = step["data"].dump();
    for (const char* secret : {"1234567890", "abcdefghijklmnop", "dXNlcjpodW50ZXIy", "hunter2",
                               "webapi.7", "plain-token"}) {
        EXPECT_EQ(text.find(secret), std::string::npos) << secret << " in " << text;
    }
    EXPECT_EQ(step["data"]["method"], "GET");
    EXPECT_EQ(step["data"]["headers"][1], "Accept: text/plain");
    EXPECT_EQ(step["data"]["headers"][0], "Authorization: Bearer ab…op");
    EXPECT_EQ(step["redactedKeys"],
              json({"apiToken", "header.value", "headers[0]", "login", "stored", "url"}));
}

TEST_F(MCPBridgeToolsTest, StopWithAShortcutEndsOnlyItsRunsAndTheRunReportsStopped) {
    DataStore store;
    const EntityID action = store.takeNextID(EntityKind::action);
    store.actions.push_back(Action{.id = action, .name = "Step", .pluginClass = "Succeeds"});
    store.shortcuts.push_back(Shortcut{.id = store.takeNextID(EntityKind::shortcut),
                                       .name = "Loop forever",
                                       .actions = {ActionReference{.id = action}},
                                       .repeatCount = 0,
                                       .repeatPause = 1.0f});
    makeEngine(store);

    const json started = bridge->handleToolCall("orvex_run_shortcut",
                                                {{"name", "loop"}, {"waitForCompletion", false}});
    ASSERT_EQ(started["status"], "running");
    driver.advance(std::chrono::seconds(3));

    EXPECT_EQ(bridge->handleToolCall("orvex_stop", {{"name", "nothing"}})["error"],
              "Shortcut not found");
    const json stopped = bridge->handleToolCall("orvex_stop", {{"name", "loop"}});
    EXPECT_EQ(stopped,
              json({{"status", "stopped"}, {"shortcut", "Loop forever"}, {"runsStopped", 1}}));
    driver.advance(std::chrono::seconds(2));
    EXPECT_TRUE(engine->isRunning());

    const json result =
        bridge->handleToolCall("orvex_execution_result", {{"executionId", started["executionId"]}});
    EXPECT_EQ(result["status"], "stopped");
    EXPECT_EQ(result["errorMessage"], ExecutionOutcome::kStoppedMessage);
}

}  // namespace
}  // namespace orvex::mcp
