#pragma once

#include "mcp/protocol/MCPSocketEndpoint.h"
#include "mcp/server/MCPBridgeGateway.h"

namespace orvex::mcp {

// Tells apart an application that is listening, one that is not running, one that died and
// left its socket behind, and one that is running but not accepting. Safe from any thread.
struct MCPSocketProbe {
    static BridgeStatus status(const MCPSocketEndpoint& endpoint);
};

}  // namespace orvex::mcp
