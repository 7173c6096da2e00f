#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/Clock.h"
#include "base/RunLoop.h"
#include "mcp/bridge/MCPSocketListener.h"

namespace orvex {
class AlertPresenter;
}

namespace orvex::mcp {

// One question from the MCP server: may this tool run? `summary` says what the call will do;
// `arguments` shows each argument as "name: value", as the server prepared them (secrets masked,
// long texts cut); a server that sends none leaves the prompt with the names alone.
struct MCPApprovalRequest {
    std::string tool;
    std::string summary;
    std::vector<std::string> argKeys;
    std::vector<std::string> arguments{};
};

struct MCPApprovalResponse {
    bool approved = false;
    std::string reason;
};

// The approval broker: the application's socket on which the MCP server asks the user whether
// a tool may run, answered through a modal alert ("Allow Once", "Always Allow" with its
// confirmation, "Deny"). "Always Allow" writes the tool's level into the policy file.
//
// Threads: the host calls start() and stop() on the main loop's thread. Requests are read on
// the broker's serial prompt queue, one at a time; the alerts are shown on the main loop, and
// the prompt queue waits for the answer for at most the prompt time-out.
class MCPApprovalService {
  public:
    static constexpr std::size_t maxPendingRequests = 4;

    struct Options {
        Duration socketTimeout = std::chrono::seconds(5);
        Duration promptTimeout = std::chrono::seconds(125);
    };

    MCPApprovalService(RunLoop& mainLoop, std::shared_ptr<AlertPresenter> presenter,
                       const std::filesystem::path& supportDirectory, Options options);
    MCPApprovalService(RunLoop& mainLoop, std::shared_ptr<AlertPresenter> presenter,
                       const std::filesystem::path& supportDirectory)
        : MCPApprovalService(mainLoop, std::move(presenter), supportDirectory, Options{}) {}
    ~MCPApprovalService();

    bool start();
    void stop();
    bool isListening() const { return listener_->isListening(); }

    // Told, on the main loop, after "Always Allow" changed the policy file; the argument is
    // the notification's name ("oxMCPPolicyDidChange").
    std::function<void(const std::string& notification)> onPolicyDidChange;

    // Asks the user on the main loop; `reply` gets the answer there. For the prompt queue and
    // for tests that answer the alerts themselves.
    void ask(const MCPApprovalRequest& request, std::function<void(MCPApprovalResponse)> reply);

    static bool isDangerous(const std::string& tool);

    // The question in one request line (the bytes before its line feed): nothing when the line
    // is too long, not JSON or has no "tool" string. Apart from the socket and the prompt so that
    // it can be exercised directly.
    static std::optional<MCPApprovalRequest> readRequest(const LocalRequest& line);

  private:
    std::string answer(const LocalRequest& request);

    RunLoop& mainLoop_;
    std::shared_ptr<AlertPresenter> presenter_;
    std::filesystem::path policyFile_;
    Options options_;
    std::shared_ptr<struct MCPApprovalWaitState> waits_;
    std::unique_ptr<MCPSocketListener> listener_;
};

}  // namespace orvex::mcp
