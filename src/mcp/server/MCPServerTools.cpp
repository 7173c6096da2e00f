// The tool-call path of MCPServer: policy decision, rate limit, audit, dispatch, and the tools
// the server itself provides (check_policy, boost_rate_limit, set_agent_identity,
// perform_actions). Kept apart from the protocol handling in MCPServer.cpp.

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>
#include <set>

#include "mcp/protocol/MCPToolArguments.h"
#include "mcp/server/MCPApprovalSummary.h"
#include "mcp/server/MCPLog.h"
#include "mcp/server/MCPServer.h"
#include "mcp/server/MCPText.h"
#include "mcp/server/MCPToolDescriptors.h"
#include "mcp/server/MCPToolNames.h"
#include "mcp/server/MCPToolResult.h"

namespace orvex::mcp {

namespace {

constexpr size_t kMaxBatchSteps = 50;
constexpr double kDefaultSleepSeconds = 0.5;
constexpr double kMaxSleepSeconds = 30.0;
constexpr Duration kBridgeCallTimeout = std::chrono::seconds(30);

std::vector<std::string> argumentNames(const nlohmann::json& arguments) {
    std::vector<std::string> names;
    if (arguments.is_object()) {
        for (const auto& item : arguments.items()) {
            names.push_back(item.key());
        }
    }
    std::sort(names.begin(), names.end());
    return names;
}

std::string joined(const std::vector<std::string>& names) {
    std::string text;
    for (size_t i = 0; i < names.size(); ++i) {
        if (i > 0) {
            text.append(", ");
        }
        text.append(names[i]);
    }
    return text;
}

// Why a call that names arguments its tool does not take is refused, if it does. A misspelt
// argument left out silently could make a tool act on another target than the one meant (a
// click at screen coordinates instead of in the window), so the call is refused and the names
// are given. Tools of the application are left to the application to check.
std::optional<std::string> unknownArguments(const std::string& tool,
                                            const nlohmann::json& arguments) {
    const std::set<std::string>* accepted = MCPToolDescriptors::acceptedArguments(tool);
    if (accepted == nullptr) {
        return std::nullopt;
    }
    std::vector<std::string> unknown;
    for (const std::string& name : argumentNames(arguments)) {
        if (!accepted->contains(name)) {
            unknown.push_back("'" + name + "'");
        }
    }
    if (unknown.empty()) {
        return std::nullopt;
    }
    const std::string takes =
        accepted->empty() ? "none"
                          : joined(std::vector<std::string>(accepted->begin(), accepted->end()));
    return fmt::format("Unknown argument{} {} for {}; it takes: {}", unknown.size() == 1 ? "" : "s",
                       joined(unknown), tool, takes);
}

// Seconds as people write them: 20 rather than 20.0, 1.5 as it is.
std::string formatSeconds(double seconds) {
    return fmt::format("{}", seconds);
}

}  // namespace

struct MCPServer::PolicyDecision {
    bool allowed = false;
    std::string reason;
    std::string code;
};

MCPServer::PolicyDecision MCPServer::decide(const std::string& name,
                                            const nlohmann::json& arguments,
                                            const std::vector<std::string>& names,
                                            const std::string& level) {
    if (level == "always") {
        return {true, {}, {}};
    }
    if (level == "deny") {
        return {false, "denied by policy", "POLICY_DENIED"};
    }
    if (level == "ask") {
        // The user judges this call, not the tool: what it will do, and with which values.
        const MCPApprovalResult answer =
            environment_.approval->request(name, MCPApprovalSummary::effect(name, arguments), names,
                                           MCPApprovalSummary::shownArguments(arguments));
        if (answer.approved) {
            return {true, {}, {}};
        }
        return {false, answer.reason, answer.code.empty() ? "POLICY_DENIED" : answer.code};
    }
    return {false, "unknown policy level '" + level + "'", "POLICY_DENIED"};
}

void MCPServer::audit(const std::string& tool, const std::string& decision,
                      std::optional<std::string> code, std::vector<std::string> names) {
    environment_.auditLog->record(MCPAuditRecord{environment_.session->agentName(), tool, decision,
                                                 std::move(code), std::move(names)});
}

nlohmann::json MCPServer::callTool(const std::string& name, const nlohmann::json& arguments,
                                   const std::atomic<bool>* cancelled) {
    return judgedCall(name, arguments, cancelled, policy_.load());
}

nlohmann::json MCPServer::judgedCall(const std::string& name, const nlohmann::json& arguments,
                                     const std::atomic<bool>* cancelled,
                                     const MCPPolicy::File& file) {
    // A tool that does not exist is refused before anyone is asked to approve it.
    if (!MCPToolNames::isLocal(name) && !isKnownBridgeTool(name)) {
        return MCPToolResult::failure("UNKNOWN_TOOL", "Unknown tool: " + name);
    }
    if (const auto refused = unknownArguments(name, arguments)) {
        return MCPToolResult::failure("INVALID_ARGS", *refused);
    }
    const std::vector<std::string> names = argumentNames(arguments);
    const std::string level = MCPPolicy::level(file, name);

    const PolicyDecision decision = decide(name, arguments, names, level);
    if (!decision.allowed) {
        audit(name, "denied", decision.code, names);
        return MCPToolResult::failure(decision.code,
                                      "Policy denied '" + name + "': " + decision.reason);
    }
    if (cancelled != nullptr && cancelled->load()) {
        return MCPToolResult::failure("CANCELLED", "'" + name + "' was cancelled by the client");
    }

    const bool actuating = MCPToolNames::actuating().contains(name);
    const bool exempt = file.exemptAlwaysFromRateLimit.value_or(false) && level == "always";
    if (actuating && name != "boost_rate_limit" && !exempt) {
        const int limit = MCPPolicy::rateLimitPerMinute(file);
        if (!environment_.rateLimiter->acquire(limit)) {
            audit(name, "rate_limited", "RATE_LIMITED", names);
            return MCPToolResult::failure(
                "RATE_LIMITED",
                fmt::format("Rate limit exceeded for actuating tools (max {}/min; configurable "
                            "via rateLimitPerMinute in mcp-policy.json)",
                            limit));
        }
    }
    if (actuating) {
        audit(name, "allowed", std::nullopt, names);
    }
    return dispatch(name, arguments);
}

nlohmann::json MCPServer::dispatch(const std::string& name, const nlohmann::json& arguments) {
    // A tool's exception must never cross the protocol boundary: it becomes a failure result.
    try {
        static const nlohmann::json noArguments = nlohmann::json::object();
        const nlohmann::json& args = arguments.is_object() ? arguments : noArguments;
        if (name == "check_policy") {
            return checkPolicy(args);
        }
        if (name == "boost_rate_limit") {
            return boostRateLimit(args);
        }
        if (name == "set_agent_identity") {
            return setAgentIdentity(args);
        }
        if (name == "perform_actions") {
            return performActions(args);
        }
        if (MCPToolNames::isLocal(name)) {
            if (const auto handler = tools_.find(name)) {
                nlohmann::json result = handler(args);
                if (!result.is_object()) {
                    return MCPToolResult::failure("TOOL_FAILED",
                                                  "'" + name + "' returned no result object");
                }
                return result;
            }
            return MCPToolResult::failure(
                "TOOL_FAILED", "Tool '" + name + "' is not available on this system yet");
        }
        if (MCPToolNames::isBridgeName(name)) {
            return callBridge(name, args);
        }
        return MCPToolResult::failure("UNKNOWN_TOOL", "Unknown tool: " + name);
    } catch (const std::exception& error) {
        return MCPToolResult::failure("TOOL_FAILED", "'" + name + "' failed: " + error.what());
    }
}

nlohmann::json MCPServer::callBridge(const std::string& name, const nlohmann::json& arguments) {
    const MCPBridgeCallResult outcome = environment_.bridge->call(
        name, arguments, environment_.session->agentName(), kBridgeCallTimeout);
    if (!outcome.value) {
        return MCPToolResult::failure(outcome.errorCode,
                                      "'" + name + "' failed: " + outcome.errorDescription);
    }
    try {
        nlohmann::json result = MCPToolResult::text(prettyJson(*outcome.value));
        // A shortcut run that failed is a failed call, with its output and error as the text.
        if (outcome.value->is_object() && outcome.value->value("status", "") == "failed") {
            result["isError"] = true;
            result["code"] = "SHORTCUT_FAILED";
        }
        return result;
    } catch (const nlohmann::json::exception&) {
        return MCPToolResult::failure("ORVEX_BRIDGE_RESPONSE_INVALID",
                                      "Orvex Pro returned a result that is not JSON-serializable");
    }
}

nlohmann::json MCPServer::checkPolicy(const nlohmann::json& arguments) {
    const MCPPolicy::File file = policy_.load();
    const int limit = MCPPolicy::rateLimitPerMinute(file);
    const BridgeStatus broker = environment_.approval->status();
    const BridgeStatus bridge = environment_.bridge->status();
    const double burst = environment_.rateLimiter->burstSecondsRemaining();

    nlohmann::json info = {
        {"approval_broker",
         {{"reachable", broker == BridgeStatus::reachable},
          {"status", MCPApprovalGateway::statusText(broker)},
          {"code", MCPApprovalGateway::statusCode(broker)}}},
        {"shortcut_bridge",
         {{"reachable", bridge == BridgeStatus::reachable},
          {"status", MCPBridgeGateway::unavailableDescription(bridge)},
          {"code", MCPBridgeGateway::unavailableCode(bridge)}}},
        {"rate_limit_per_minute", limit},
        {"rate_limit_remaining", environment_.rateLimiter->remaining(limit)},
        {"exempt_always_from_rate_limit", file.exemptAlwaysFromRateLimit.value_or(false)},
        {"burst_seconds_remaining", std::floor(burst * 10.0) / 10.0},
    };
    if (const auto tool = MCPToolArguments::string(arguments, "tool")) {
        info["tool"] = *tool;
        info["level"] = MCPPolicy::level(file, *tool);
    } else {
        nlohmann::json levels = nlohmann::json::object();
        for (const auto* set : {&MCPToolNames::defaultAlways(), &MCPToolNames::actuating()}) {
            for (const auto& name : *set) {
                levels[name] = MCPPolicy::level(file, name);
            }
        }
        info["levels"] = std::move(levels);
    }
    return MCPToolResult::jsonText(info, "Failed to serialize policy info");
}

nlohmann::json MCPServer::boostRateLimit(const nlohmann::json& arguments) {
    const double granted = environment_.rateLimiter->grantBurst(
        MCPToolArguments::number(arguments, "seconds").value_or(MCPRateLimiter::kMaxBurstSeconds));
    const int limit = MCPPolicy::rateLimitPerMinute(policy_.load());
    MCPLog::write("⚡ Rate-limit burst granted: unlimited actuations for " + formatSeconds(granted) +
                  "s");
    return MCPToolResult::jsonText(
        {{"burst_seconds", granted},
         {"max_burst_seconds", 20},
         {"note", fmt::format("Unlimited actuations until the burst expires, then the normal "
                              "{}/min budget resumes automatically. Call again to extend.",
                              limit)}},
        "Failed to serialize burst info");
}

nlohmann::json MCPServer::setAgentIdentity(const nlohmann::json& arguments) {
    const auto name = MCPToolArguments::string(arguments, "name");
    if (!name || name->empty() ||
        codePointCount(*name) > MCPSessionState::kMaximumAgentNameLength) {
        return MCPToolResult::failure("INVALID_ARGS", "Required: name (1–64 chars)");
    }
    environment_.session->setAgentIdentity(*name);
    MCPLog::write("👤 Agent identified as '" + *name + "'");
    return MCPToolResult::text("Agent identity set to '" + *name +
                               "'. It will appear in the audit log for every action and as the "
                               "default 'from' on agent-bus messages.");
}

nlohmann::json MCPServer::performActions(const nlohmann::json& arguments) {
    const auto stepsMember = arguments.find("steps");
    if (stepsMember == arguments.end() || !stepsMember->is_array() || stepsMember->empty() ||
        !std::all_of(stepsMember->begin(), stepsMember->end(),
                     [](const nlohmann::json& step) { return step.is_object(); })) {
        return MCPToolResult::failure(
            "INVALID_ARGS", "Required parameter: steps (non-empty array of {tool, args})");
    }
    const nlohmann::json& steps = *stepsMember;
    if (steps.size() > kMaxBatchSteps) {
        return MCPToolResult::failure("INVALID_ARGS", "Too many steps (max 50)");
    }

    // The levels are read once for the whole batch, so the tools approved up front are exactly
    // the ones that run at level "ask"; an edit of the policy file during the batch cannot let
    // an unapproved tool through.
    const MCPPolicy::File file = policy_.load();
    const auto& batchable = MCPToolNames::batchable();
    std::set<std::string> batchTools;
    for (const auto& step : steps) {
        if (const auto tool = MCPToolArguments::string(step, "tool");
            tool && *tool != "sleep" && batchable.contains(*tool)) {
            batchTools.insert(*tool);
        }
    }
    std::vector<std::string> askTools;
    for (const auto& tool : batchTools) {
        if (MCPPolicy::level(file, tool) == "ask") {
            askTools.push_back(tool);
        }
    }
    if (!askTools.empty()) {
        const std::string summary = fmt::format("perform_actions batch ({} steps) using: {}",
                                                steps.size(), joined(askTools));
        const MCPApprovalResult answer = environment_.approval->request(
            "perform_actions", summary, askTools, MCPApprovalSummary::shownSteps(steps));
        if (!answer.approved) {
            const std::string code = answer.code.empty() ? "POLICY_DENIED" : answer.code;
            audit("perform_actions", "denied", code, argumentNames(arguments));
            return MCPToolResult::failure(code, "Policy denied 'perform_actions' batch (" +
                                                    joined(askTools) + "): " + answer.reason);
        }
    }

    const bool abortOnFailure =
        MCPToolArguments::boolean(arguments, "abort_on_failure").value_or(true);
    const std::string allowedNames =
        joined(std::vector<std::string>(batchable.begin(), batchable.end()));

    nlohmann::json records = nlohmann::json::array();
    int succeeded = 0;
    bool aborted = false;
    for (size_t index = 0; index < steps.size(); ++index) {
        const nlohmann::json& step = steps[index];
        nlohmann::json record = {{"step", index}};
        const auto tool = MCPToolArguments::string(step, "tool");
        const auto argsMember = step.find("args");
        const nlohmann::json args = argsMember != step.end() && argsMember->is_object()
                                        ? *argsMember
                                        : nlohmann::json::object();
        if (!tool) {
            record["ok"] = false;
            record["error"] = "missing 'tool'";
            record["code"] = "INVALID_ARGS";
        } else if (!batchable.contains(*tool)) {
            record["tool"] = *tool;
            record["ok"] = false;
            record["error"] = "tool not batchable (allowed: " + allowedNames + ")";
            record["code"] = "INVALID_ARGS";
        } else if (*tool == "sleep") {
            const double seconds =
                std::clamp(MCPToolArguments::number(args, "seconds").value_or(kDefaultSleepSeconds),
                           0.0, kMaxSleepSeconds);
            environment_.sleep(durationFromSeconds(seconds));
            record["tool"] = *tool;
            record["ok"] = true;
        } else if (const auto refused = unknownArguments(*tool, args)) {
            record["tool"] = *tool;
            record["ok"] = false;
            record["error"] = *refused;
            record["code"] = "INVALID_ARGS";
        } else {
            record["tool"] = *tool;
            const std::string level = MCPPolicy::level(file, *tool);
            if (level != "always" && level != "ask") {
                audit(*tool, "denied", "POLICY_DENIED", argumentNames(args));
                record["ok"] = false;
                record["error"] = "denied by policy (level '" + level + "')";
                record["code"] = "POLICY_DENIED";
            } else {
                const nlohmann::json result = dispatch(*tool, args);
                const bool failed = MCPToolResult::isError(result);
                record["ok"] = !failed;
                record["result"] = MCPToolResult::firstText(result);
                if (failed) {
                    const auto code = result.find("code");
                    record["code"] = code != result.end() && code->is_string()
                                         ? code->get<std::string>()
                                         : std::string("TOOL_FAILED");
                }
            }
        }
        const bool ok = record["ok"].get<bool>();
        records.push_back(std::move(record));
        if (ok) {
            ++succeeded;
        } else if (abortOnFailure) {
            aborted = true;
            break;
        }
    }

    return MCPToolResult::jsonText({{"steps_total", steps.size()},
                                    {"steps_succeeded", succeeded},
                                    {"aborted", aborted},
                                    {"results", std::move(records)}},
                                   "Failed to serialize batch results");
}

}  // namespace orvex::mcp
