// The MCP server's whole request path: standard input's bytes cut into lines, each line handled
// as a request, with the tools stubbed, the application's bridge and approval broker faked and
// the answers written to /dev/null. The input may hold several lines, so that a request can
// follow an initialize, a cancellation follow a call, and so on.
#include <fcntl.h>
#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <string_view>

#include "base/Clock.h"
#include "mcp/server/MCPLineFramer.h"
#include "mcp/server/MCPLog.h"
#include "mcp/server/MCPServer.h"
#include "mcp/server/MCPToolNames.h"
#include "mcp/server/MCPToolResult.h"

namespace {

using namespace orvex;
using namespace orvex::mcp;

// Answers every call with its own arguments, and lists one tool of its own.
class EchoBridge final : public MCPBridgeGateway {
  public:
    BridgeStatus status() override { return BridgeStatus::reachable; }
    MCPBridgeCallResult call(const std::string& tool, const nlohmann::json& arguments,
                             const std::string&, Duration) override {
        if (tool == "__list_tools") {
            return MCPBridgeCallResult::success(
                {{"tools", nlohmann::json::array({{{"name", "orvex_list_shortcuts"}}})}});
        }
        return MCPBridgeCallResult::success({{"tool", tool}, {"arguments", arguments}});
    }
};

// Approves when the summary has an even length, so both answers are reached.
class CoinApproval final : public MCPApprovalGateway {
  public:
    BridgeStatus status() override { return BridgeStatus::reachable; }
    MCPApprovalResult request(const std::string&, const std::string& summary,
                              const std::vector<std::string>&,
                              const std::vector<std::string>&) override {
        return summary.size() % 2 == 0
                   ? MCPApprovalResult{true, "approved once", "OK"}
                   : MCPApprovalResult{false, "denied by user", "DENIED_BY_USER"};
    }
};

std::shared_ptr<MCPServer> makeServer() {
    static ManualClock clock;
    char folder[] = "/tmp/orvex-fuzz-mcp-XXXXXX";
    ::mkdtemp(folder);
    ::setenv("ORVEX_MCP_TOKEN", "fuzzing-token-0123456789", 1);
    MCPLog::setSink([](std::string_view) {});
    MCPServerEnvironment environment;
    environment.clock = &clock;
    environment.supportFolder = folder;
    environment.bridge = std::make_shared<EchoBridge>();
    environment.approval = std::make_shared<CoinApproval>();
    environment.sleep = [](Duration) {};
    environment.registerTools = [](MCPToolRegistry& registry) {
        for (const auto& name : MCPToolNames::localTools()) {
            registry.add(name, [name](const nlohmann::json& arguments) {
                return MCPToolResult::jsonText({{"tool", name}, {"arguments", arguments}},
                                               "unencodable");
            });
        }
    };
    return MCPServer::create(environment, ::open("/dev/null", O_WRONLY | O_CLOEXEC));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Never destroyed: the process's exit must not tear down what the server's idle workers
    // and the log sink still refer to.
    static const std::shared_ptr<MCPServer>& server = *new std::shared_ptr<MCPServer>(makeServer());
    MCPLineFramer framer;
    const auto onLine = [](std::string_view rawLine) {
        if (const auto text = MCPLineFramer::requestText(rawLine)) {
            server->handleLine(*text);
        }
    };
    const auto onOverflow = [] { server->sendParseError("Line exceeds 16777216 bytes"); };
    framer.feed(std::string_view(reinterpret_cast<const char*>(data), size), onLine, onOverflow);
    framer.feed("\n", onLine, onOverflow);
    // Every call of this input ends before the next input starts, so a finding replays alone.
    server->drain();
    return 0;
}
