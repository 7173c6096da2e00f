#include <gtest/gtest.h>

#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "base/LoopDriver.h"
#include "base/RequestLineFramer.h"
#include "engine/OXEngine.h"
#include "mcp/bridge/MCPApprovalService.h"
#include "mcp/bridge/MCPBridge.h"
#include "mcp/bridge/MCPBridgeService.h"
#include "mcp/bridge/MCPPolicyStore.h"
#include "mcp/protocol/MCPSocketEndpoint.h"
#include "platform/fake/FakeDesktop.h"
#include "support/FakeEngineHome.h"
#include "support/TemporaryHome.h"

namespace orvex::mcp {
namespace {

using nlohmann::json;

// The engine on the simulated desktop with a manual clock, its main loop driven by the test's
// thread, and the bridge and broker in-process. The document holds one shortcut, "Greet".
class MCPBridgeServiceTest : public ::testing::Test, protected orvex::testing::FakeEngineHome {
  protected:
    void SetUp() override {
        store.shortcuts.push_back(
            Shortcut{.id = store.takeNextID(EntityKind::shortcut), .name = "Greet"});
        startEngine();
        bridge = std::make_shared<MCPBridge>(engine, clock);
    }

    void TearDown() override {
        bridge.reset();
        dropEngine();
    }

    std::filesystem::path support() const { return home.paths().supportFolder(); }

    // The service's answer to `line`, asked from another thread as the request queue would.
    static json answerFromAnotherThread(MCPBridgeService& service, const std::string& line) {
        std::string answered;
        std::thread queue([&] { answered = service.answer({line, false}); });
        queue.join();
        return json::parse(answered);
    }

    std::shared_ptr<MCPBridge> bridge;
};

TEST_F(MCPBridgeServiceTest, KeepsTheFiftyNewestExecutionRecords) {
    std::vector<std::string> executionIds;
    for (std::size_t run = 0; run <= MCPBridge::kMaxExecutions; ++run) {
        const json started = bridge->handleToolCall("orvex_run_shortcut", {{"name", "Greet"}});
        ASSERT_EQ(started.value("status", ""), "running") << started.dump();
        executionIds.push_back(started["executionId"].get<std::string>());
        driver.advance(std::chrono::seconds(1));
    }

    EXPECT_EQ(bridge->executions().size(), 50u);
    EXPECT_EQ(bridge->handleToolCall("orvex_execution_result", {{"executionId", executionIds[0]}}),
              json({{"error", "Execution not found"}}));
    for (const std::size_t kept : {std::size_t{1}, MCPBridge::kMaxExecutions}) {
        const json result =
            bridge->handleToolCall("orvex_execution_result", {{"executionId", executionIds[kept]}});
        EXPECT_EQ(result["status"], "completed") << result.dump();
        EXPECT_EQ(result["shortcut"], "Greet");
    }
}

// Names match by Unicode case folding; whole numbers count however they are written, and key
// codes outside the 16-bit range are refused instead of saved.
TEST_F(MCPBridgeServiceTest, ArgumentsAreReadAsPeopleWriteThem) {
    const json created = bridge->handleToolCall("orvex_create_shortcut", {{"name", "Grüße"}});
    ASSERT_TRUE(created.contains("id")) << created.dump();
    const json found = bridge->handleToolCall("orvex_describe_shortcut", {{"name", "GRÜSSE"}});
    EXPECT_EQ(found.value("name", ""), "Grüße") << found.dump();

    const double id = created["id"].get<double>();
    struct Case {
        json keycode;
        std::string error;
    };
    const Case cases[] = {
        {40.0, ""},
        {json::parse("4e1"), ""},
        {65535, ""},
        {65536, "keycode must be a whole number from 0 to 65535"},
        {-1, "keycode must be a whole number from 0 to 65535"},
        {1.5, "keycode must be a whole number from 0 to 65535"},
        {json::parse("1e300"), "keycode must be a whole number from 0 to 65535"},
        {"40", "Missing shortcutId or keycode"},
    };
    for (const Case& test : cases) {
        const json answer = bridge->handleToolCall("orvex_create_hotkey_trigger",
                                                   {{"shortcutId", id}, {"keycode", test.keycode}});
        EXPECT_EQ(answer.value("error", ""), test.error) << test.keycode.dump() << answer.dump();
    }
}

// Request lines as the listener cuts them: the limit is on the bytes before the line feed.
TEST_F(MCPBridgeServiceTest, AnswersRequestsUpToTheByteLimitAndRefusesLongerOnes) {
    MCPBridgeService service(loop, bridge, support());
    const std::string opening = R"({"id":"r1","tool":"orvex_engine_status","pad":")";
    const std::string closing = R"("})";
    struct Case {
        std::size_t size;
        bool refused;
    };
    for (const Case& test : {Case{MCPBridgeService::maxRequestBytes, false},
                             Case{MCPBridgeService::maxRequestBytes + 1, true}}) {
        SCOPED_TRACE(test.size);
        const std::string request =
            opening + std::string(test.size - opening.size() - closing.size(), 'x') + closing;
        RequestLineFramer framer(MCPBridgeService::maxRequestBytes);
        const auto status = framer.append(request + "\nmore");
        const json answer = json::parse(
            service.answer({framer.line(), status == RequestLineFramer::Status::tooLong}));
        if (test.refused) {
            EXPECT_EQ(answer, json({{"id", ""},
                                    {"error", "request exceeds 65536 bytes"},
                                    {"code", "INVALID_ARGS"}}));
        } else {
            EXPECT_EQ(answer["id"], "r1");
            EXPECT_EQ(answer["result"]["shortcuts"], 1) << answer.dump();
        }
    }
}

// An engine tool waits for the main loop; when the loop does not take it in time, or the service
// stops meanwhile, the request is answered with a time-out and the late task stays harmless.
TEST_F(MCPBridgeServiceTest, EngineToolsTimeOutWhenTheMainLoopDoesNotTakeThem) {
    struct Case {
        const char* name;
        Duration timeout;
        bool stopped;
    };
    for (const Case& test : {Case{"tiny time-out", std::chrono::milliseconds(1), false},
                             Case{"service stopped", std::chrono::hours(1), true}}) {
        SCOPED_TRACE(test.name);
        MCPBridgeService service(loop, bridge, support(), {.mainThreadTimeout = test.timeout});
        if (test.stopped) {
            service.stop();
        }
        EXPECT_EQ(answerFromAnotherThread(service, R"({"id":"t1","tool":"orvex_engine_status"})"),
                  json({{"id", "t1"},
                        {"error", "orvex_engine_status did not finish within 30 s"},
                        {"code", "TIMEOUT"}}));
        // The hop left behind runs now, with nobody waiting for it.
        driver.runUntilIdle();
    }
}

// The dialog texts and the answers they lead to, with the simulated user's buttons given ahead.
TEST_F(MCPBridgeServiceTest, ApprovalDialogsAskAndRecordTheUsersAnswer) {
    // The footer names the policy file of the test's own folder, where the level can be changed.
    const auto footer = [](const orvex::testing::TemporaryHome& folder) {
        return "\n\nYou can change this in the policy file " +
               (folder.root() / "mcp-policy.json").string() + ".";
    };
    const std::string warning =
        "Warning: “run_shell” lets agents run arbitrary commands and control apps on this "
        "computer with your full user privileges. Granting it permanently means any connected "
        "agent can do so without asking you.";
    const std::string ordinary =
        "Any MCP client connected to Orvex Pro will be able to run “click” silently from now on.";
    struct Case {
        const char* name;
        std::string tool;
        std::vector<std::string> argKeys;
        std::string parameters;  // As the dialog lists them.
        std::vector<size_t> buttons;
        MCPApprovalResponse expected;
        std::string confirmation;              // Empty: no confirmation is shown.
        std::vector<std::string> arguments{};  // The values the server shows, when it sends them.
    };
    const std::vector<Case> cases = {
        {"allow once",
         "run_shell",
         {"command", "cwd"},
         " command, cwd",
         {0},
         {true, "approved once"},
         ""},
        {"values shown",
         "run_shell",
         {"command", "cwd"},
         "\ncommand: “rm -r build”\ncwd: “/home/ann/src”",
         {2},
         {false, "denied by user"},
         "",
         {"command: “rm -r build”", "cwd: “/home/ann/src”"}},
        {"deny", "click", {}, " (none)", {2}, {false, "denied by user"}, ""},
        {"always, cancelled",
         "click",
         {},
         " (none)",
         {1, 1},
         {false, "always-allow cancelled"},
         ordinary},
        {"always, confirmed",
         "run_shell",
         {"command"},
         " command",
         {1, 0},
         {true, "approved always"},
         warning},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        orvex::testing::TemporaryHome folder;
        MCPApprovalService service(loop, platform.alertPresenter, folder.root());
        std::vector<std::string> notifications;
        service.onPolicyDidChange = [&](const std::string& name) { notifications.push_back(name); };
        desktop->journal().clear();
        desktop->queueAlertAnswers(test.buttons);

        std::optional<MCPApprovalResponse> response;
        service.ask({test.tool, "Runs a command.", test.argKeys, test.arguments},
                    [&](MCPApprovalResponse answer) { response = std::move(answer); });
        driver.runUntilIdle();

        ASSERT_TRUE(response.has_value());
        EXPECT_EQ(response->approved, test.expected.approved);
        EXPECT_EQ(response->reason, test.expected.reason);
        std::vector<AlertRequest> expectedAlerts = {AlertRequest{
            .messageText = "Allow MCP tool “" + test.tool + "”?",
            .informativeText = "Cursor (or another MCP client) wants to run this tool on this "
                               "computer.\n\nRuns a command.\n\nParameters:" +
                               test.parameters,
            .buttonTitles = {"Allow Once", "Always Allow", "Deny"},
            .style = AlertStyle::warning}};
        if (!test.confirmation.empty()) {
            expectedAlerts.push_back(AlertRequest{
                .messageText = "Always allow “" + test.tool + "” for every agent, without asking?",
                .informativeText = test.confirmation + footer(folder),
                .buttonTitles = {"Always Allow", "Cancel"},
                .style = AlertStyle::warning});
        }
        std::vector<AlertRequest> shown;
        for (const auto& record : desktop->journal().of<fake::journal::AlertShown>()) {
            shown.push_back(record.request);
        }
        EXPECT_EQ(shown, expectedAlerts);

        const auto policy = MCPPolicyStore::load(MCPApprovalPaths::policyFile(folder.root()));
        if (test.expected.reason == "approved always") {
            ASSERT_TRUE(policy.has_value());
            EXPECT_EQ(policy->tools, (std::map<std::string, std::string>{{test.tool, "always"}}));
            EXPECT_EQ(notifications, std::vector<std::string>{"oxMCPPolicyDidChange"});
        } else {
            EXPECT_FALSE(policy.has_value());
            EXPECT_TRUE(notifications.empty());
        }
    }
}

// The server sends each argument with its value beside the names; what is not text is left out.
TEST_F(MCPBridgeServiceTest, ApprovalRequestsCarryTheArgumentsAsShown) {
    const auto request = MCPApprovalService::readRequest(
        {R"({"tool": "type_text", "summary": "Types 2 characters into the front window.",)"
         R"( "argKeys": ["text"], "arguments": ["text: “hi”", 5]})"});
    ASSERT_TRUE(request.has_value());
    EXPECT_EQ(request->summary, "Types 2 characters into the front window.");
    EXPECT_EQ(request->argKeys, std::vector<std::string>{"text"});
    EXPECT_EQ(request->arguments, std::vector<std::string>{"text: “hi”"});
}

}  // namespace
}  // namespace orvex::mcp
