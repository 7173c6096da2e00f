#pragma once

#include <atomic>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "base/Clock.h"
#include "mcp/server/MCPApprovalGateway.h"
#include "mcp/server/MCPAuditLog.h"
#include "mcp/server/MCPBridgeGateway.h"
#include "mcp/server/MCPOutputWriter.h"
#include "mcp/server/MCPPolicy.h"
#include "mcp/server/MCPRateLimiter.h"
#include "mcp/server/MCPSessionState.h"
#include "mcp/server/MCPToolRegistry.h"
#include "mcp/server/MCPToolScheduler.h"
#include "platform/Platform.h"

namespace orvex::mcp {

// What a server is built from. The session state, rate limiter and audit log are the process's
// own and are shared by every server of the process (the stdio server and the in-process
// executor's); the gateways reach the running application.
struct MCPServerEnvironment {
    Clock* clock = nullptr;
    std::filesystem::path supportFolder;  // holds "mcp-policy.json" and the audit log
    std::shared_ptr<MCPSessionState> session;
    std::shared_ptr<MCPRateLimiter> rateLimiter;
    std::shared_ptr<MCPAuditLog> auditLog;
    std::shared_ptr<MCPBridgeGateway> bridge;
    std::shared_ptr<MCPApprovalGateway> approval;
    // Blocks the calling thread; perform_actions' sleep steps go through it so tests can watch
    // them instead of waiting.
    std::function<void(Duration)> sleep;
    // The desktop the tools drive; empty services where the host connected none.
    Platform platform;
    // Called once while the server is built so tool classes can add their tools.
    std::function<void(MCPToolRegistry&)> registerTools;

    // The process's own: its environment, paths, real clock, session state, rate limiter and
    // audit log, the same objects on every call, with offline gateways.
    static MCPServerEnvironment forProcess();
    // Fills every member left empty from forProcess()'s choices, keeping `clock` and
    // `supportFolder` when set.
    MCPServerEnvironment completed() const;
};

// The MCP server: turns request lines into responses and tool calls into tool results. The
// reader thread calls handleLine() in arrival order; tool calls then run on the scheduler's
// queues (a call that never waits, on the reader itself when a slot is free) and answer through
// the serial output writer, so callTool() and dispatch() run on those threads (or on an
// in-process caller's thread). Everything here is safe from those threads.
// Destroying the server waits for the tool calls in hand to end; calls still queued never start.
class MCPServer {
  public:
    static constexpr const char* kProtocolVersion = "2024-11-05";
    static constexpr const char* kServerName = "OrvexProMCP";
    static constexpr const char* kServerVersion = "1.0.0";

    static std::shared_ptr<MCPServer> create(MCPServerEnvironment environment, int outputFd = 1);
    ~MCPServer();

    // One complete, trimmed, non-empty request line.
    void handleLine(std::string_view text);
    // Writes the -32700 answer (without id); `detail` is appended after "Parse error: ".
    void sendParseError(std::optional<std::string_view> detail = std::nullopt);

    // The common path of every tool call: policy, rate limit, audit, dispatch. Blocking. A call
    // whose `cancelled` flag is set while it waits for approval does not run.
    nlohmann::json callTool(const std::string& name, const nlohmann::json& arguments,
                            const std::atomic<bool>* cancelled = nullptr);
    // Runs one tool without policy or rate limit.
    nlohmann::json dispatch(const std::string& name, const nlohmann::json& arguments);
    // The local descriptors followed by the bridge's.
    nlohmann::json toolList();

    MCPSessionState& session() { return *environment_.session; }
    MCPToolRegistry& tools() { return tools_; }
    MCPOutputWriter& output() { return output_; }
    MCPAuditLog& auditLog() { return *environment_.auditLog; }
    // Waits until every response and audit record queued so far has been written.
    void flush();
    // Waits until every tool call handled so far has ended, then flushes.
    void drain();

  private:
    struct PolicyDecision;

    MCPServer(MCPServerEnvironment environment, int outputFd);

    void send(const nlohmann::json& response);
    void sendError(const nlohmann::json* id, int code, const std::string& message);
    void sendResult(const nlohmann::json* id, const nlohmann::json& result);
    // Logs the answer's length and hands it to the writer.
    void sendText(std::string_view text);
    void handleToolsCall(const nlohmann::json* id, const nlohmann::json& params);
    // Marks the call under `requestId` as cancelled: if it has not started it never will, and
    // it gets no answer.
    void cancelCall(const nlohmann::json& requestId);
    // A bridge tool this server knows of: one of the application's usual tools, or one that the
    // running application listed.
    bool isKnownBridgeTool(const std::string& name);

    // callTool() judged by a policy already read.
    nlohmann::json judgedCall(const std::string& name, const nlohmann::json& arguments,
                              const std::atomic<bool>* cancelled, const MCPPolicy::File& file);
    PolicyDecision decide(const std::string& name, const nlohmann::json& arguments,
                          const std::vector<std::string>& argumentNames, const std::string& level);
    void audit(const std::string& tool, const std::string& decision,
               std::optional<std::string> code, std::vector<std::string> argumentNames);

    nlohmann::json checkPolicy(const nlohmann::json& arguments);
    nlohmann::json boostRateLimit(const nlohmann::json& arguments);
    nlohmann::json setAgentIdentity(const nlohmann::json& arguments);
    nlohmann::json performActions(const nlohmann::json& arguments);
    nlohmann::json callBridge(const std::string& name, const nlohmann::json& arguments);

    MCPServerEnvironment environment_;
    MCPPolicy policy_;
    MCPToolRegistry tools_;
    MCPOutputWriter output_;
    // Tool calls scheduled and not yet answered, by their request id's JSON text.
    std::mutex callsMutex_;
    std::map<std::string, std::shared_ptr<std::atomic<bool>>> callsInHand_;
    std::set<std::string> listedBridgeTools_;
    // Set when the server starts going away: calls still queued then never start.
    std::atomic<bool> closing_ = false;
    // Last, so that it is destroyed first: its workers end while everything they use is still
    // here, and a worker never owns the server (it could not join itself).
    MCPToolScheduler scheduler_;
};

}  // namespace orvex::mcp
