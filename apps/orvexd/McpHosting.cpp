#include "McpHosting.h"

#include "engine/OXEngine.h"
#include "mcp/bridge/MCPBridge.h"
#include "mcp/bridge/MCPBridgeService.h"

namespace orvex {

McpHosting::McpHosting(RunLoop& loop, const std::shared_ptr<OXEngine>& engine, const Paths& paths,
                       const Platform&, const std::filesystem::path& shortcutsCommand)
    : bridge_(std::make_shared<mcp::MCPBridge>(engine, loop.clock(), shortcutsCommand)),
      bridgeService_(
          std::make_unique<mcp::MCPBridgeService>(loop, bridge_, paths.supportFolder())) {}

McpHosting::~McpHosting() {
    stop();
}

void McpHosting::start() {
    bridgeService_->start();
}

void McpHosting::stop() {
    bridgeService_->stop();
}

}  // namespace orvex
