#pragma once

#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "mcp/server/MCPServer.h"
#include "mcp/server/tools/MCPLocalTools.h"
#include "mcp/tools/FakeDesktopToolTest.h"
#include "mcp/tools/ToolTestSupport.h"
#include "support/TemporaryHome.h"

namespace orvex::mcp::testing {

// The local tools inside an MCP server on the simulated desktop, as a client reaches them. The
// tools' pauses are recorded, not waited for.
class DesktopToolServerTest : public FakeDesktopToolTest {
  protected:
    orvex::testing::TemporaryHome home;
    std::vector<Duration> sleeps;
    std::shared_ptr<MCPLocalTools> tools;
    std::shared_ptr<MCPServer> server = makeServer();

    // One tools/call past the policy, as the tool itself answers it.
    nlohmann::json call(const std::string& tool, const nlohmann::json& arguments) {
        return server->dispatch(tool, arguments);
    }
    // "(success) text" or "CODE: message".
    std::string outcome(const std::string& tool, const nlohmann::json& arguments) {
        return failureOf(call(tool, arguments));
    }
    // The journal lines written from `first` on.
    std::vector<std::string> journalFrom(size_t first) const {
        const auto lines = desktop->journalLines();
        return {lines.begin() + static_cast<std::ptrdiff_t>(std::min(first, lines.size())),
                lines.end()};
    }

  private:
    std::shared_ptr<MCPServer> makeServer() {
        MCPLocalToolOptions options;
        options.clock = &clock;
        options.supportFolder = home / "OrvexPro";
        options.shell = "/bin/sh";
        options.sleep = [this](Duration duration) { sleeps.push_back(duration); };
        options.services = MCPLocalToolServices::from(platform);
        tools = std::make_shared<MCPLocalTools>(std::move(options));
        MCPServerEnvironment environment;
        environment.clock = &clock;
        environment.supportFolder = home / "OrvexPro";
        environment.registerTools = [tools = tools](MCPToolRegistry& registry) {
            tools->registerInto(registry);
        };
        return MCPServer::create(environment, -1);
    }
};

}  // namespace orvex::mcp::testing
