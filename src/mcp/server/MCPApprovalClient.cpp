/*
 * Carries one approval question to the application over a local socket and turns the outcome into
 * an MCPApprovalResult. A request first probes the endpoint, then opens a connection of its own,
 * sends one line of JSON and takes the answer from a single read. Each step returns a refusal at
 * once when it fails, so approval is reached only through a well-formed answer whose "approved" is
 * true. The socket is local to the call and closes on every way out.
 */
#include "mcp/server/MCPApprovalClient.h"

#include <nlohmann/json.hpp>

#include "base/JsonInput.h"
#include "mcp/protocol/UnixSocket.h"
#include "mcp/server/MCPSocketProbe.h"

namespace orvex::mcp {

namespace {

MCPApprovalResult refused(std::string reason, std::string code) {
    return {false, std::move(reason), std::move(code)};
}

}  // namespace

MCPApprovalClient::MCPApprovalClient(MCPSocketEndpoint endpoint, Duration timeout)
    : endpoint_(std::move(endpoint)), timeout_(timeout) {}

BridgeStatus MCPApprovalClient::status() {
    return MCPSocketProbe::status(endpoint_);
}

MCPApprovalResult MCPApprovalClient::request(const std::string& tool, const std::string& summary,
                                             const std::vector<std::string>& argumentNames,
                                             const std::vector<std::string>& shownArguments) {
    // Each unreachable state gets its own reason and code, so the caller can tell a closed
    // application from a stale socket.
    switch (status()) {
        case BridgeStatus::reachable:
            break;
        case BridgeStatus::appNotRunning:
            return refused("requires approval (Orvex app not running)",
                           "APPROVAL_UNAVAILABLE_APP_NOT_RUNNING");
        case BridgeStatus::staleSocket:
            return refused(
                "requires approval (Orvex app crashed or was force-stopped (stale approval "
                "socket))",
                "APPROVAL_UNAVAILABLE_STALE_SOCKET");
        case BridgeStatus::connectFailed:
            return refused("requires approval (Orvex app not accepting approval connections)",
                           "APPROVAL_UNAVAILABLE_CONNECT_FAILED");
    }

    auto socket = UnixSocket::create();
    if (!socket) {
        return refused("approval connection failed", "APPROVAL_UNAVAILABLE_CONNECT_FAILED");
    }
    // The probe above proves nothing about this moment: the application may have quit since, so
    // connecting can still fail.
    if (!socket->connect(endpoint_.socket)) {
        return refused("requires approval (Orvex app not accepting connections)",
                       "APPROVAL_UNAVAILABLE_CONNECT_FAILED");
    }
    // The limit applies to each send and each receive separately, not to the request as a whole.
    socket->setTimeouts(timeout_);

    std::string line;
    // dump() throws when a string is not valid UTF-8; caught here, that becomes a refusal instead
    // of an exception in the caller.
    try {
        // "arguments" goes beside the names, so that a broker that knows no values still asks.
        line = nlohmann::json{{"tool", tool},
                              {"summary", summary},
                              {"argKeys", argumentNames},
                              {"arguments", shownArguments}}
                   .dump();
    } catch (const nlohmann::json::exception&) {
        return refused("approval request encode failed", "APPROVAL_RESPONSE_INVALID");
    }
    // The line feed marks the end of the question. dump() without indentation writes one line and
    // escapes line feeds inside strings, so no other can occur.
    line.push_back('\n');
    if (!socket->writeAll(line)) {
        return refused("approval request send failed", "APPROVAL_UNAVAILABLE_CONNECT_FAILED");
    }

    const std::string answer = socket->readOnce(kMaxResponseBytes);
    if (answer.empty()) {
        return refused("approval timed out or connection closed (was the dialog answered?)",
                       "POLICY_ASK_TIMEOUT");
    }
    const auto response = parseOutsideJson(answer);
    // The order matters: on a const object, operator[] must not be used with a missing key, so
    // contains() comes before each access.
    if (response.is_discarded() || !response.is_object() || !response.contains("approved") ||
        !response["approved"].is_boolean() || !response.contains("reason") ||
        !response["reason"].is_string()) {
        return refused("approval response invalid", "APPROVAL_RESPONSE_INVALID");
    }
    const bool approved = response["approved"].get<bool>();
    // The application's own reason is passed on for a denial as well as for an approval.
    return {approved, response["reason"].get<std::string>(), approved ? "OK" : "DENIED_BY_USER"};
}

}  // namespace orvex::mcp
