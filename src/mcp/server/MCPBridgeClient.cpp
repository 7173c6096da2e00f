#include "mcp/server/MCPBridgeClient.h"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <thread>

#include "base/JsonInput.h"
#include "base/Uuid.h"
#include "mcp/protocol/UnixSocket.h"
#include "mcp/server/MCPSocketProbe.h"

namespace orvex::mcp {

MCPBridgeClient::MCPBridgeClient(MCPSocketEndpoint endpoint, Clock& clock,
                                 std::function<void(Duration)> sleep)
    : endpoint_(std::move(endpoint)), clock_(clock), sleep_(std::move(sleep)) {
    if (!sleep_) {
        sleep_ = [](Duration duration) { std::this_thread::sleep_for(duration); };
    }
}

BridgeStatus MCPBridgeClient::status() {
    return MCPSocketProbe::status(endpoint_);
}

MCPBridgeCallResult MCPBridgeClient::invalidResponse(const std::string& detail) {
    return MCPBridgeCallResult::failure(
        "invalid response from Orvex Pro shortcut bridge: " + detail,
        "ORVEX_BRIDGE_RESPONSE_INVALID");
}

MCPBridgeCallResult MCPBridgeClient::sendFailed() {
    return MCPBridgeCallResult::failure("could not send request to the Orvex Pro shortcut bridge",
                                        "ORVEX_BRIDGE_CONNECT_FAILED");
}

MCPBridgeCallResult MCPBridgeClient::timedOut() {
    return MCPBridgeCallResult::failure("Orvex Pro did not answer within 30 s", "TIMEOUT");
}

MCPBridgeCallResult MCPBridgeClient::call(const std::string& tool, const nlohmann::json& arguments,
                                          const std::string& agent, Duration timeout) {
    MCPBridgeCallResult result = callOnce(tool, arguments, agent, timeout);
    if (tool != "orvex_run_shortcut" || !result.value || !arguments.is_object()) {
        return result;
    }
    if (const auto wait = arguments.find("waitForCompletion");
        wait != arguments.end() && wait->is_boolean() && !wait->get<bool>()) {
        return result;
    }
    const nlohmann::json& started = *result.value;
    const auto status = started.find("status");
    const auto executionId = started.find("executionId");
    if (status == started.end() || *status != "running" || executionId == started.end() ||
        !executionId->is_string()) {
        return result;
    }
    int waitSeconds = kDefaultRunWaitSeconds;
    if (const auto given = arguments.find("waitTimeoutSeconds");
        given != arguments.end() && given->is_number()) {
        waitSeconds = static_cast<int>(std::clamp(given->get<double>(), 1.0, 300.0));
    }
    return waitForRun(executionId->get<std::string>(), waitSeconds, agent, timeout);
}

MCPBridgeCallResult MCPBridgeClient::waitForRun(const std::string& executionId, int waitSeconds,
                                                const std::string& agent, Duration timeout) {
    const MonotonicTime deadline = clock_.now() + std::chrono::seconds(waitSeconds);
    while (clock_.now() < deadline) {
        sleep_(kPollInterval);
        MCPBridgeCallResult polled =
            callOnce("orvex_execution_result", {{"executionId", executionId}}, agent, timeout);
        if (!polled.value) {
            return polled;
        }
        // A run told to stop is "stopping" until its outcome arrives.
        const auto status = polled.value->find("status");
        if (status == polled.value->end() || (*status != "running" && *status != "stopping")) {
            return polled;
        }
    }
    return timedOut();
}

MCPBridgeCallResult MCPBridgeClient::callOnce(const std::string& tool,
                                              const nlohmann::json& arguments,
                                              const std::string& agent, Duration timeout) {
    const BridgeStatus probed = status();
    if (probed != BridgeStatus::reachable) {
        return MCPBridgeCallResult::failure(unavailableDescription(probed),
                                            unavailableCode(probed));
    }
    auto socket = UnixSocket::create();
    if (!socket || !socket->connect(endpoint_.socket)) {
        return MCPBridgeCallResult::failure(unavailableDescription(BridgeStatus::connectFailed),
                                            unavailableCode(BridgeStatus::connectFailed));
    }
    // Whole seconds, at least one: a zero time-out would mean none at all.
    socket->setTimeouts(std::max<Duration>(
        std::chrono::duration_cast<std::chrono::seconds>(timeout), std::chrono::seconds(1)));

    const std::string id = Uuid::random().string();
    std::string line;
    try {
        const nlohmann::json request = {
            {"id", id},
            {"tool", tool},
            {"arguments", arguments.is_object() ? arguments : nlohmann::json::object()},
            {"agent", agent}};
        line = request.dump();
    } catch (const nlohmann::json::exception&) {
        return invalidResponse("request is not JSON-encodable");
    }
    line.push_back('\n');
    if (!socket->writeAll(line)) {
        return sendFailed();
    }
    socket->shutdownWrite();

    const std::string answer = socket->readToEnd();
    if (answer.empty()) {
        return timedOut();
    }
    const auto response = parseOutsideJson(answer);
    if (response.is_discarded() || !response.is_object()) {
        return invalidResponse("not a JSON object");
    }
    const auto error = response.find("error");
    const bool hasError = error != response.end() && error->is_string();
    const auto answeredId = response.find("id");
    if (answeredId == response.end() || !answeredId->is_string()) {
        return invalidResponse("response has no id");
    }
    // An error under the empty id is the bridge refusing a request it could not read (too
    // long): that reason is the answer to this request, not a stray response.
    if (*answeredId != id && !(hasError && *answeredId == "")) {
        return invalidResponse("response id mismatch");
    }
    if (hasError) {
        std::string code = "TOOL_FAILED";
        if (const auto given = response.find("code");
            given != response.end() && given->is_string()) {
            code = given->get<std::string>();
        }
        return MCPBridgeCallResult::failure(error->get<std::string>(), code);
    }
    if (const auto result = response.find("result");
        result != response.end() && result->is_object()) {
        return MCPBridgeCallResult::success(*result);
    }
    return invalidResponse("missing result");
}

}  // namespace orvex::mcp
