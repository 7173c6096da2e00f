#include <gtest/gtest.h>

#include "coach/agent/CoachAgentTraceRecorder.h"
#include "coach/agent/CoachToolExecutorRunner.h"
#include "mcp/server/MCPLog.h"
#include "mcp/server/MCPSessionState.h"
#include "mcp/server/MCPToolExecutor.h"
#include "mcp/server/MCPToolRegistry.h"
#include "mcp/server/MCPToolResult.h"
#include "support/TemporaryHome.h"

namespace orvex {
namespace {

using nlohmann::json;

// The coach's client over a real in-process executor whose desktop tools are stand-ins.
TEST(CoachToolExecutorRunnerTest, CallsRunThroughTheExecutorAsTheCoach) {
    testing::TemporaryHome home;
    ManualClock clock;
    std::vector<std::string> ran;
    mcp::MCPLog::setSink([](std::string_view) {});
    mcp::MCPServerEnvironment environment;
    environment.clock = &clock;
    environment.supportFolder = home.paths().supportFolder();
    environment.sleep = [&clock](Duration duration) { clock.advance(duration); };
    environment.registerTools = [&ran](mcp::MCPToolRegistry& registry) {
        for (const char* name : {"list_apps", "type_text"}) {
            registry.add(name, [&ran, name](const json& arguments) {
                ran.push_back(name);
                return mcp::MCPToolResult::text(std::string(name) + " " + arguments.dump());
            });
        }
    };
    auto executor = makeCoachToolExecutor(std::move(environment));
    EXPECT_EQ(executor->server().session().agentName(), "orvex-coach");

    CoachAgentTraceRecorder recorder;
    CoachMCPClient client(coachToolRunner(executor), recorder, clock);
    EXPECT_EQ(client.call("list_apps", {{"include_accessory", true}}).text,
              R"(list_apps {"include_accessory":true})");
    EXPECT_THROW(client.call("type_text"), CoachMCPClient::ClientError);
    // The executor itself refuses a tool outside the set it is given.
    const CoachToolOutcome refused =
        coachToolRunner(executor)("type_text", json::object(), CoachMCPClient::readOnlyTools());
    EXPECT_TRUE(refused.isError);
    EXPECT_EQ(ran, std::vector<std::string>{"list_apps"});
    mcp::MCPLog::setSink({});
}

}  // namespace
}  // namespace orvex
