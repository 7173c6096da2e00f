#include <gtest/gtest.h>

#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "base/LoopDriver.h"
#include "engine/OXEngine.h"
#include "mcp/bridge/MCPBridge.h"
#include "platform/fake/FakeDesktop.h"
#include "plugins/ActionPlugin.h"
#include "support/FakeEngineHome.h"
#include "support/TemporaryHome.h"

namespace orvex::mcp {
namespace {

using nlohmann::json;

class Succeeds final : public InstantActionPlugin {
  public:
    PluginResult execute(const Parameters&) override { return PluginResult::success("ok"); }
};

class Fails final : public InstantActionPlugin {
  public:
    PluginResult execute(const Parameters&) override {
        return PluginResult::failure("the disk is full");
    }
};

// The bridge tools over an engine on the simulated desktop, its main loop (also the executor's
// worker) driven by the test's thread.
class MCPBridgeToolsTest : public ::testing::Test, protected orvex::testing::FakeEngineHome {
  protected:
    void makeEngine(DataStore document) {
        store = std::move(document);
        startEngine(std::nullopt, /*runLoop=*/false);
        engine->pluginRunner()->registerPlugin(std::make_shared<Succeeds>(), "Succeeds");
        engine->pluginRunner()->registerPlugin(std::make_shared<Fails>(), "Fails");
        driver.runUntilIdle();
        bridge = std::make_shared<MCPBridge>(engine, clock);
    }

    void TearDown() override {
        bridge.reset();
        dropEngine();
    }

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

// A store of one shortcut named `name` whose one step is an action of `kind` with `params`.
DataStore oneStepShortcut(const std::string& name, const std::string& kind,
                          Parameters params = {}) {
    DataStore store;
    const EntityID action = store.takeNextID(EntityKind::action);
    store.actions.push_back(
        Action{.id = action, .name = "Step", .pluginClass = kind, .params = std::move(params)});
    store.shortcuts.push_back(Shortcut{.id = store.takeNextID(EntityKind::shortcut),
                                       .name = name,
                                       .actions = {ActionReference{.id = action}}});
    return store;
}

TEST_F(MCPBridgeToolsTest, ARunThatFailedIsReportedFailedWithItsError) {
    makeEngine(oneStepShortcut("Back up", "Fails"));
    const json started = bridge->handleToolCall("orvex_run_shortcut",
                                                {{"name", "back"}, {"waitForCompletion", false}});
    driver.advance(std::chrono::seconds(1));
    const json result =
        bridge->handleToolCall("orvex_execution_result", {{"executionId", started["executionId"]}});
    EXPECT_EQ(result["status"], "failed");
    EXPECT_NE(result["errorMessage"].get<std::string>().find("the disk is full"), std::string::npos)
        << result;
}

// A run request waits a moment before it starts; a stop in that moment ends it all the same,
// and its record says so at once.
TEST_F(MCPBridgeToolsTest, AStopRightAfterAnAsynchronousStartStopsTheRun) {
    makeEngine(
        oneStepShortcut("Wait long", "PauseShortcut", {{"actionType", 0}, {"seconds", 30.0}}));
    const std::pair<std::string, json> stops[] = {
        {"by name", {{"name", "wait"}}},
        {"everything", json::object()},
    };
    for (const auto& [what, arguments] : stops) {
        SCOPED_TRACE(what);
        const json started = bridge->handleToolCall(
            "orvex_run_shortcut", {{"name", "wait"}, {"waitForCompletion", false}});
        ASSERT_EQ(started["status"], "running");
        const json stopped = bridge->handleToolCall("orvex_stop", arguments);
        EXPECT_EQ(stopped["runsStopped"], 1) << stopped;
        const auto result = [&] {
            return bridge->handleToolCall("orvex_execution_result",
                                          {{"executionId", started["executionId"]}});
        };
        EXPECT_EQ(result()["status"], "stopped");
        EXPECT_EQ(result()["errorMessage"], ExecutionOutcome::kStoppedMessage);
        driver.advance(std::chrono::seconds(1));
        EXPECT_TRUE(engine->executor()->runningShortcutIDs().empty());
        EXPECT_EQ(result()["status"], "stopped");
    }
}

// A run under way ends at its next turn after the stop: until then it is stopping, never
// running, and a wait for it goes on until it has ended.
TEST_F(MCPBridgeToolsTest, ARunToldToStopIsStoppingUntilItHasEnded) {
    makeEngine(
        oneStepShortcut("Wait long", "PauseShortcut", {{"actionType", 0}, {"seconds", 30.0}}));
    const json started = bridge->handleToolCall("orvex_run_shortcut",
                                                {{"name", "wait"}, {"waitForCompletion", false}});
    driver.advance(std::chrono::seconds(1));
    ASSERT_EQ(engine->executor()->runningShortcutIDs().size(), 1u);
    const auto result = [&] {
        return bridge->handleToolCall("orvex_execution_result",
                                      {{"executionId", started["executionId"]}});
    };
    EXPECT_EQ(result()["status"], "running");
    EXPECT_EQ(bridge->handleToolCall("orvex_stop", json::object())["runsStopped"], 1);
    EXPECT_EQ(result()["status"], "stopping");
    driver.runUntilIdle();
    EXPECT_EQ(result()["status"], "stopped");
}

TEST_F(MCPBridgeToolsTest, EngineStatusSaysWhetherHotkeysCanFire) {
    makeEngine(DataStore{});
    json status = bridge->handleToolCall("orvex_engine_status", json::object());
    EXPECT_EQ(status["running"], true);
    EXPECT_EQ(status["hotkeysActive"], true);
    EXPECT_FALSE(status.contains("hotkeysOff"));
    bridge->handleToolCall("orvex_stop", json::object());
    status = bridge->handleToolCall("orvex_engine_status", json::object());
    EXPECT_EQ(status["hotkeysActive"], false);
    EXPECT_EQ(status["hotkeysOff"], "the engine is stopped");
}

}  // namespace
}  // namespace orvex::mcp
