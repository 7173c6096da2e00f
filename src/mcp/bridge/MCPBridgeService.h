#pragma once

#include <condition_variable>
#include <filesystem>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>

#include "base/Clock.h"
#include "base/RunLoop.h"
#include "mcp/bridge/MCPBridge.h"
#include "mcp/bridge/MCPSocketListener.h"

namespace orvex::mcp {

// The engine bridge's listener: the application's socket through which the MCP server reaches
// the engine, one JSON request and one JSON answer per connection.
//
// Threads: the host calls start() and stop() on the main loop's thread. Requests are answered
// on the bridge's serial request queue; "orvex_" tools hop to the main loop and the
// request queue waits for them, for at most the main-thread time-out.
class MCPBridgeService {
  public:
    static constexpr std::size_t maxPendingRequests = 4;
    static constexpr std::size_t maxRequestBytes = 65536;
    static constexpr double requestTimeoutSeconds = 30.0;

    struct Options {
        Duration socketTimeout = std::chrono::seconds(5);
        Duration mainThreadTimeout = durationFromSeconds(requestTimeoutSeconds);
    };

    struct Failure {
        std::string message;
        std::string code;
    };

    MCPBridgeService(RunLoop& mainLoop, std::shared_ptr<MCPBridge> bridge,
                     const std::filesystem::path& supportDirectory, Options options);
    MCPBridgeService(RunLoop& mainLoop, std::shared_ptr<MCPBridge> bridge,
                     const std::filesystem::path& supportDirectory)
        : MCPBridgeService(mainLoop, std::move(bridge), supportDirectory, Options{}) {}
    ~MCPBridgeService();

    bool start();
    void stop();
    bool isListening() const { return listener_->isListening(); }
    const MCPSocketEndpoint& endpoint() const { return endpoint_; }

    // The answer to one request line (the bytes before its line feed), serialised. Runs on the
    // request queue; apart from the socket so that it can be exercised directly.
    std::string answer(const LocalRequest& request);

  private:
    nlohmann::json dispatch(const std::string& tool, const nlohmann::json& arguments,
                            const std::string& agent, std::optional<Failure>& failure);
    nlohmann::json onMainThread(const std::string& tool, const nlohmann::json& arguments,
                                std::optional<Failure>& failure);

    RunLoop& mainLoop_;
    std::shared_ptr<MCPBridge> bridge_;
    MCPSocketEndpoint endpoint_;
    Options options_;
    // Hops waiting for the main loop give up at once when the service stops, so that stopping
    // on the main thread never waits out their time-out.
    std::shared_ptr<struct MCPBridgeHopState> hops_;
    std::unique_ptr<MCPSocketListener> listener_;
};

}  // namespace orvex::mcp
