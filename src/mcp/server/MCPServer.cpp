#include "mcp/server/MCPServer.h"

#include <fmt/format.h>

#include <algorithm>
#include <nlohmann/json.hpp>
#include <thread>

#include "base/JsonInput.h"
#include "base/Paths.h"
#include "mcp/protocol/MCPSocketEndpoint.h"
#include "mcp/server/MCPApprovalClient.h"
#include "mcp/server/MCPBridgeClient.h"
#include "mcp/server/MCPCompactJson.h"
#include "mcp/server/MCPLog.h"
#include "mcp/server/MCPRequestJson.h"
#include "mcp/server/MCPText.h"
#include "mcp/server/MCPToolDescriptors.h"
#include "mcp/server/MCPToolNames.h"
#include "mcp/server/MCPToolResult.h"

namespace orvex::mcp {

namespace {

// Written instead of a response that cannot be serialised (a tool produced text that is not
// UTF-8, for instance), so that the client still gets a well-formed line.
constexpr std::string_view kSerializationErrorLine =
    R"({"jsonrpc":"2.0","error":{"code":-32603,"message":"JSON serialization error"}})";

std::vector<std::string> sortedArgumentNames(const nlohmann::json& arguments) {
    std::vector<std::string> names;
    if (arguments.is_object()) {
        for (const auto& item : arguments.items()) {
            names.push_back(item.key());
        }
    }
    std::sort(names.begin(), names.end());
    return names;
}

std::string joined(const std::vector<std::string>& names, std::string_view separator) {
    std::string text;
    for (size_t i = 0; i < names.size(); ++i) {
        if (i > 0) {
            text.append(separator);
        }
        text.append(names[i]);
    }
    return text;
}

// JSON-RPC request ids are texts, numbers or null.
bool isValidRequestId(const nlohmann::json& id) {
    return id.is_string() || id.is_number() || id.is_null();
}

}  // namespace

MCPServerEnvironment MCPServerEnvironment::forProcess() {
    // The agent's identity, the rate limit and the audit log belong to the process: every
    // server built here (the stdio server, an in-process executor) shares the same ones.
    static const MCPServerEnvironment shared = [] {
        MCPServerEnvironment environment;
        environment.clock = &SystemClock::instance();
        environment.supportFolder = Paths::fromEnvironment().supportFolder();
        return environment.completed();
    }();
    return shared;
}

MCPServerEnvironment MCPServerEnvironment::completed() const {
    MCPServerEnvironment result = *this;
    if (result.clock == nullptr) {
        result.clock = &SystemClock::instance();
    }
    if (result.supportFolder.empty()) {
        result.supportFolder = Paths::fromEnvironment().supportFolder();
    }
    if (!result.session) {
        result.session = std::make_shared<MCPSessionState>();
    }
    if (!result.rateLimiter) {
        result.rateLimiter = std::make_shared<MCPRateLimiter>(*result.clock);
    }
    if (!result.auditLog) {
        result.auditLog = std::make_shared<MCPAuditLog>(result.supportFolder, *result.clock);
    }
    if (!result.sleep) {
        result.sleep = [](Duration duration) { std::this_thread::sleep_for(duration); };
    }
    // The application's sockets live in the same support folder as the policy file, so a
    // server rooted in a temporary home talks only to an application rooted there too.
    if (!result.bridge) {
        result.bridge = std::make_shared<MCPBridgeClient>(
            MCPBridgePaths::endpoint(result.supportFolder), *result.clock, result.sleep);
    }
    if (!result.approval) {
        result.approval =
            std::make_shared<MCPApprovalClient>(MCPApprovalPaths::endpoint(result.supportFolder));
    }
    return result;
}

std::shared_ptr<MCPServer> MCPServer::create(MCPServerEnvironment environment, int outputFd) {
    return std::shared_ptr<MCPServer>(new MCPServer(std::move(environment), outputFd));
}

MCPServer::MCPServer(MCPServerEnvironment environment, int outputFd)
    : environment_(environment.completed()),
      policy_(environment_.supportFolder / "mcp-policy.json"),
      output_(outputFd) {
    if (environment_.registerTools) {
        environment_.registerTools(tools_);
    }
}

MCPServer::~MCPServer() {
    closing_ = true;
}

void MCPServer::flush() {
    output_.flush();
    environment_.auditLog->flush();
}

void MCPServer::drain() {
    scheduler_.waitUntilIdle();
    flush();
}

void MCPServer::handleLine(std::string_view text) {
    // A line read directly is never deeper than the bound; only the others are measured first.
    std::optional<nlohmann::json> plain = readPlainJson(text);
    if (!plain && jsonNestsDeeperThan(text)) {
        MCPLog::write(fmt::format("← (unparsed, {} bytes)", codePointCount(text)));
        sendParseError(fmt::format("nested deeper than {} levels", kMaxJsonNesting));
        return;
    }
    const nlohmann::json request =
        plain ? std::move(*plain) : nlohmann::json::parse(text, nullptr, false);
    const bool isObject = !request.is_discarded() && request.is_object();

    const nlohmann::json* method = nullptr;
    const nlohmann::json* params = nullptr;
    const nlohmann::json* id = nullptr;
    if (isObject) {
        if (auto found = request.find("method"); found != request.end() && found->is_string()) {
            method = &*found;
        }
        if (auto found = request.find("params"); found != request.end() && found->is_object()) {
            params = &*found;
        }
        if (auto found = request.find("id"); found != request.end()) {
            id = &*found;
        }
    }

    if (!isObject) {
        MCPLog::write(fmt::format("← (unparsed, {} bytes)", codePointCount(text)));
    } else if (method == nullptr) {
        MCPLog::write("← ?");
    } else if (const auto& name = method->get_ref<const std::string&>();
               name == "tools/call" && params != nullptr && params->contains("name") &&
               (*params)["name"].is_string()) {
        static const nlohmann::json emptyArguments = nlohmann::json::object();
        const auto arguments = params->find("arguments");
        MCPLog::write(
            "← tools/call " + (*params)["name"].get_ref<const std::string&>() + "(" +
            joined(sortedArgumentNames(arguments == params->end() ? emptyArguments : *arguments),
                   ", ") +
            ")");
    } else {
        MCPLog::write("← " + name);
    }

    if (method == nullptr) {
        sendParseError();
        return;
    }

    const std::string& name = method->get_ref<const std::string&>();
    // A client matches answers to requests by id, so an id it could not have sent as one (an
    // object, an array, a boolean) is refused rather than echoed back to it.
    if (id != nullptr && !isValidRequestId(*id) && !name.starts_with("notifications/")) {
        sendError(nullptr, -32600, "Invalid Request: the id must be a string, a number or null");
        return;
    }
    if (name == "initialize") {
        MCPSessionState& state = *environment_.session;
        if (!state.authTokenAccepted()) {
            state.checkToken();
        }
        if (params != nullptr) {
            if (auto client = params->find("clientInfo");
                client != params->end() && client->is_object()) {
                if (auto clientName = client->find("name");
                    clientName != client->end() && clientName->is_string()) {
                    state.adoptClientName(clientName->get<std::string>());
                }
            }
        }
        if (!state.authTokenAccepted()) {
            MCPLog::write(
                "⚠️  ORVEX_MCP_TOKEN not set or too short — tools/call will be rejected "
                "until "
                "configured.");
        }
        sendResult(id, {{"protocolVersion", kProtocolVersion},
                        {"capabilities", {{"tools", nlohmann::json::object()}}},
                        {"serverInfo", {{"name", kServerName}, {"version", kServerVersion}}}});
    } else if (name == "tools/list") {
        // Asking the application may take seconds: the answers before this one, and their log
        // lines, go out first.
        MCPLog::flushHeld();
        output_.release();
        sendResult(id, {{"tools", toolList()}});
    } else if (name == "ping") {
        sendResult(id, nlohmann::json::object());
    } else if (name == "tools/call") {
        static const nlohmann::json noParams;
        handleToolsCall(id, params == nullptr ? noParams : *params);
    } else if (name == "notifications/cancelled") {
        if (params != nullptr) {
            if (const auto cancelled = params->find("requestId"); cancelled != params->end()) {
                cancelCall(*cancelled);
            }
        }
    } else if (name.starts_with("notifications/")) {
        // Notifications never get an answer, whether or not the client gave them an id.
    } else {
        sendError(id, -32601, "Unknown method: " + name);
    }
}

void MCPServer::handleToolsCall(const nlohmann::json* id, const nlohmann::json& params) {
    if (!environment_.session->authTokenAccepted()) {
        sendError(id, -32001,
                  "Authentication required: set ORVEX_MCP_TOKEN (min 16 chars) in the MCP "
                  "client env");
        return;
    }
    const auto nameMember = params.is_object() ? params.find("name") : params.end();
    if (!params.is_object() || nameMember == params.end() || !nameMember->is_string()) {
        sendError(id, -32602, "Invalid params: missing tool name");
        return;
    }
    const std::string& name = nameMember->get_ref<const std::string&>();
    const auto argumentsMember = params.find("arguments");
    const bool hasArguments = argumentsMember != params.end() && argumentsMember->is_object();
    // A call that cannot wait on anything is answered here when it would start at once on a
    // tool worker anyway: the reader is held for microseconds and two thread hand-offs are
    // saved. One the policy asks approval for waits on a person and always goes to the workers;
    // the policy read for this decision is the one the call is judged by.
    if (MCPToolNames::neverWaiting().contains(name)) {
        const MCPPolicy::File file = policy_.load();
        if (MCPPolicy::level(file, name) != "ask") {
            static const nlohmann::json noArguments = nlohmann::json::object();
            const nlohmann::json& arguments = hasArguments ? *argumentsMember : noArguments;
            if (scheduler_.runHereIfFree(
                    name, [&] { sendResult(id, judgedCall(name, arguments, nullptr, file)); })) {
                return;
            }
        }
    }
    nlohmann::json arguments = hasArguments ? *argumentsMember : nlohmann::json::object();
    std::optional<nlohmann::json> requestId;
    if (id != nullptr) {
        requestId = *id;
    }
    auto cancelled = std::make_shared<std::atomic<bool>>(false);
    if (requestId) {
        std::lock_guard lock(callsMutex_);
        callsInHand_[requestId->dump()] = cancelled;
    }
    // The reader goes back to reading at once; the answer is written whenever the tool ends.
    // The lines the reader holds go out first, so the call's own lines follow its request's.
    MCPLog::flushHeld();
    scheduler_.schedule(name, [this, name = name, arguments = std::move(arguments),
                               requestId = std::move(requestId), cancelled] {
        if (closing_) {
            return;
        }
        std::optional<nlohmann::json> result;
        if (!cancelled->load()) {
            result = callTool(name, arguments, cancelled.get());
        }
        if (requestId) {
            std::lock_guard lock(callsMutex_);
            callsInHand_.erase(requestId->dump());
        }
        // A call the client cancelled gets no answer: it has stopped waiting for one.
        if (!cancelled->load()) {
            sendResult(requestId ? &*requestId : nullptr, std::move(*result));
        }
    });
}

bool MCPServer::isKnownBridgeTool(const std::string& name) {
    if (!MCPToolNames::isBridgeName(name)) {
        return false;
    }
    if (MCPToolDescriptors::isApplicationBridgeTool(name)) {
        return true;
    }
    std::lock_guard lock(callsMutex_);
    return listedBridgeTools_.contains(name);
}

void MCPServer::cancelCall(const nlohmann::json& requestId) {
    std::lock_guard lock(callsMutex_);
    if (const auto found = callsInHand_.find(requestId.dump()); found != callsInHand_.end()) {
        found->second->store(true);
    }
}

void MCPServer::sendParseError(std::optional<std::string_view> detail) {
    std::string message = "Parse error";
    if (detail) {
        message.append(": ");
        message.append(*detail);
    }
    sendError(nullptr, -32700, message);
}

void MCPServer::sendError(const nlohmann::json* id, int code, const std::string& message) {
    // An error to a request whose id could not be read still names one, null, as JSON-RPC
    // clients expect.
    nlohmann::json response = {{"jsonrpc", "2.0"},
                               {"id", id != nullptr ? *id : nlohmann::json(nullptr)},
                               {"error", {{"code", code}, {"message", message}}}};
    send(response);
}

void MCPServer::sendResult(const nlohmann::json* id, const nlohmann::json& result) {
    // The envelope is written around the result's text rather than built as one more object and
    // serialised: the same bytes (members in the sorted order the library writes them), without
    // copying the result or allocating the envelope's members for every answer.
    std::string text;
    text.reserve(256);
    try {
        if (id != nullptr) {
            text.append(R"({"id":)");
            appendCompactJson(text, *id);
            text.append(R"(,"jsonrpc":"2.0","result":)");
        } else {
            text.append(R"({"jsonrpc":"2.0","result":)");
        }
        appendCompactJson(text, result);
        text.push_back('}');
    } catch (const nlohmann::json::exception&) {
        text = kSerializationErrorLine;
    }
    sendText(text);
}

void MCPServer::send(const nlohmann::json& response) {
    std::string text;
    try {
        appendCompactJson(text, response);
    } catch (const nlohmann::json::exception&) {
        text = kSerializationErrorLine;
    }
    sendText(text);
}

void MCPServer::sendText(std::string_view text) {
    MCPLog::writeOwn("→ (" + std::to_string(codePointCount(text)) + " bytes)");
    output_.write(text);
}

nlohmann::json MCPServer::toolList() {
    nlohmann::json tools = MCPToolDescriptors::local();
    nlohmann::json bridged = nlohmann::json::array();
    bool answered = false;
    const auto listing =
        environment_.bridge->call("__list_tools", nlohmann::json::object(),
                                  environment_.session->agentName(), std::chrono::seconds(3));
    if (listing.value && listing.value->is_object()) {
        const auto found = listing.value->find("tools");
        if (found != listing.value->end() && found->is_array() &&
            std::all_of(found->begin(), found->end(),
                        [](const nlohmann::json& tool) { return tool.is_object(); })) {
            answered = true;
            for (const auto& tool : *found) {
                const auto toolName = tool.find("name");
                if (toolName != tool.end() && toolName->is_string() &&
                    MCPToolNames::isBridgeName(toolName->get_ref<const std::string&>())) {
                    bridged.push_back(tool);
                    std::lock_guard lock(callsMutex_);
                    listedBridgeTools_.insert(toolName->get<std::string>());
                }
            }
        }
    }
    const nlohmann::json& bridgeTools = answered ? bridged : MCPToolDescriptors::fallbackBridge();
    for (const auto& tool : bridgeTools) {
        tools.push_back(tool);
    }
    return tools;
}

}  // namespace orvex::mcp
