#pragma once

#include <filesystem>
#include <memory>

#include "base/Paths.h"
#include "base/RunLoop.h"
#include "platform/Platform.h"

namespace orvex {

class OXEngine;
namespace mcp {
class MCPBridge;
class MCPBridgeService;
class MCPApprovalService;
}  // namespace mcp

// The daemon's sockets for the MCP server: the engine bridge and the approval broker, started
// after the engine and stopped before it. Lives on the main thread.
class McpHosting {
  public:
    McpHosting(RunLoop& loop, const std::shared_ptr<OXEngine>& engine, const Paths& paths,
               const Platform& platform, const std::filesystem::path& shortcutsCommand);
    ~McpHosting();

    void start();
    void stop();

  private:
    std::shared_ptr<mcp::MCPBridge> bridge_;
    std::unique_ptr<mcp::MCPBridgeService> bridgeService_;
    std::unique_ptr<mcp::MCPApprovalService> approvalService_;
};

}  // namespace orvex
