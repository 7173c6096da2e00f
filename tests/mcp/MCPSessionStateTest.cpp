/*
 * Checks how a session settles its agent name and its token acceptance, with the environment
 * supplied as a lookup function backed by a map. The name cases each get a fresh session, while
 * the token test keeps one session as its map changes.
 */
#include <gtest/gtest.h>

#include <map>

#include "mcp/server/MCPSessionState.h"

namespace orvex::mcp {
namespace {

// The closure owns the map, so it outlives this call. An absent name gives nullopt but a variable
// set to "" gives an engaged empty string, a difference the last name case depends on.
EnvironmentLookup environment(std::map<std::string, std::string> variables) {
    return [variables = std::move(variables)](const char* name) -> std::optional<std::string> {
        const auto found = variables.find(name);
        return found == variables.end() ? std::nullopt : std::optional(found->second);
    };
}

TEST(MCPSessionStateTest, ClientNameCountsOnlyWhenNonEmptyAndTheNameIsNotLocked) {
    struct Case {
        std::map<std::string, std::string> variables;
        std::string clientName;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {{}, "cursor", "cursor"},
        {{}, "", "anonymous"},
        {{{"ORVEX_AGENT_NAME", "env-agent"}}, "cursor", "env-agent"},
        {{{"ORVEX_AGENT_NAME", ""}}, "cursor", ""},  // present, even empty, it locks the name
    };
    for (const auto& [variables, clientName, expected] : cases) {
        MCPSessionState state(environment(variables));
        state.adoptClientName(clientName);
        EXPECT_EQ(state.agentName(), expected) << clientName;
    }

    MCPSessionState named(environment({}));
    named.setAgentIdentity("chosen");
    named.adoptClientName("cursor");
    EXPECT_EQ(named.agentName(), "chosen");
}

TEST(MCPSessionStateTest, TokenOnceAcceptedStaysAccepted) {
    std::map<std::string, std::string> variables;
    // Captures by reference, unlike environment(), so the session sees later edits to the map.
    MCPSessionState state([&variables](const char* name) -> std::optional<std::string> {
        const auto found = variables.find(name);
        return found == variables.end() ? std::nullopt : std::optional(found->second);
    });
    EXPECT_FALSE(state.checkToken());
    variables["ORVEX_MCP_TOKEN"] = "0123456789abcdef";
    EXPECT_TRUE(state.checkToken());
    // With the variable gone a new lookup finds nothing, so the checks below pass only if the
    // session remembers its acceptance.
    variables.erase("ORVEX_MCP_TOKEN");
    EXPECT_TRUE(state.checkToken());
    EXPECT_TRUE(state.authTokenAccepted());
}

}  // namespace
}  // namespace orvex::mcp
