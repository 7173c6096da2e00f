#include "McpHosting.h"

#include "base/SystemLog.h"
#include "engine/OXEngine.h"
#include "mcp/bridge/MCPApprovalService.h"
#include "mcp/bridge/MCPBridge.h"
#include "mcp/bridge/MCPBridgeService.h"

namespace orvex {

McpHosting::McpHosting(RunLoop& loop, const std::shared_ptr<OXEngine>& engine, const Paths& paths,
                       const Platform& platform, const std::filesystem::path& shortcutsCommand)
    : bridge_(std::make_shared<mcp::MCPBridge>(engine, loop.clock(), shortcutsCommand)),
      bridgeService_(std::make_unique<mcp::MCPBridgeService>(loop, bridge_, paths.supportFolder())),
      approvalService_(std::make_unique<mcp::MCPApprovalService>(loop, platform.alertPresenter,
                                                                 paths.supportFolder())) {
    approvalService_->onPolicyDidChange = [](const std::string& notification) {
        SystemLog::write("MCPApproval", "Policy file changed (" + notification + ")");
    };
}

McpHosting::~McpHosting() {
    stop();
}

void McpHosting::start() {
    bridgeService_->start();
    approvalService_->start();
}

void McpHosting::stop() {
    approvalService_->stop();
    bridgeService_->stop();
}

}  // namespace orvex
