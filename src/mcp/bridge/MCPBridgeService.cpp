/*
 * Turns each request line from the listener into one line of JSON: answer() unpacks it, dispatch()
 * picks where the tool runs, and the result or an error goes back. Tools starting with "orvex_"
 * are posted to the main loop while the calling thread waits; those starting with "shortcuts_" run
 * on the calling thread. The waits share one mutex, condition and stopping flag, which stop() sets
 * to release them and start() clears.
 */
#include "mcp/bridge/MCPBridgeService.h"

#include "base/JsonInput.h"
#include "engine/OXEngine.h"

namespace orvex::mcp {

using nlohmann::json;

// The shared state of the main-thread hops: stopping ends every wait.
struct MCPBridgeHopState {
    // Guards `stopping` and also the result and `done` flag of each waiting hop.
    std::mutex mutex;
    std::condition_variable changed;
    bool stopping = false;
};

namespace {

// Line feeds inside text are escaped, so an answer stays on one line. Text that is not UTF-8
// throws, which is how answer() learns that a result needs repair.
std::string serialised(const json& value) {
    return value.dump(-1, ' ', false, json::error_handler_t::strict);
}

std::string errorAnswer(const std::string& id, const std::string& message,
                        const std::string& code) {
    return json{{"id", id}, {"error", message}, {"code", code}}.dump();
}

// The code an engine-side failure travels with, chosen from its text.
std::string codeFor(const std::string& message) {
    // The first match wins: "Shortcut not found" gives NOT_FOUND, but a text starting with
    // "Specify" stays INVALID_ARGS even if it also says "not found". Rewording an engine message
    // can change the code a client sees.
    if (message.starts_with("Unknown tool")) {
        return "UNKNOWN_TOOL";
    }
    if (message.starts_with("Missing") || message.starts_with("Specify")) {
        return "INVALID_ARGS";
    }
    if (message.find("not found") != std::string::npos) {
        return "NOT_FOUND";
    }
    return "TOOL_FAILED";
}

// Replaces what JSON cannot carry (text that is not UTF-8) with a readable stand-in.
json repaired(const json& value) {
    if (value.is_string()) {
        // A strict trial dump is the test for valid text; text that passes is returned untouched.
        try {
            (void)serialised(value);
            return value;
        } catch (const json::exception&) {
            return value.dump(-1, ' ', false, json::error_handler_t::replace);
        }
    }
    if (value.is_object()) {
        json result = json::object();
        for (const auto& [key, member] : value.items()) {
            result[json(key).dump(-1, ' ', false, json::error_handler_t::replace)] =
                repaired(member);
        }
        return result;
    }
    if (value.is_array()) {
        json result = json::array();
        for (const auto& member : value) {
            result.push_back(repaired(member));
        }
        return result;
    }
    return value;
}

// The id of a request, so that even the busy answer goes back under the id its client waits for;
// empty when the request has none or cannot be read.
std::string requestID(const LocalRequest& request) {
    if (request.tooLong) {
        return "";
    }
    const json decoded = parseOutsideJson(request.line);
    if (decoded.is_object()) {
        if (const auto found = decoded.find("id"); found != decoded.end() && found->is_string()) {
            return found->get<std::string>();
        }
    }
    return "";
}

}  // namespace

MCPBridgeService::MCPBridgeService(RunLoop& mainLoop, std::shared_ptr<MCPBridge> bridge,
                                   const std::filesystem::path& supportDirectory, Options options)
    : mainLoop_(mainLoop),
      bridge_(std::move(bridge)),
      endpoint_(MCPBridgePaths::endpoint(supportDirectory)),
      options_(options),
      hops_(std::make_shared<MCPBridgeHopState>()) {
    MCPSocketListener::Options listener;
    listener.endpoint = endpoint_;
    listener.component = "MCPBridge";
    listener.listeningText = "Shortcut bridge listening at ";
    listener.rejectedText = "Rejected bridge connection from another user";
    listener.queueLabel = "com.orvex.mcp-bridge.requests";
    listener.maxPending = maxPendingRequests;
    listener.socketTimeout = options_.socketTimeout;
    listener.maxRequestBytes = maxRequestBytes;
    listener.busyAnswer = [](std::size_t pending, const LocalRequest& request) {
        return errorAnswer(
            requestID(request),
            "Orvex Pro shortcut bridge is busy (" + std::to_string(pending) + " requests waiting)",
            "ORVEX_BRIDGE_BUSY");
    };
    // An empty line gets an empty answer, while an overlong request goes on to answer() even if
    // its line is empty, so that it gets its error. The handler keeps a bare `this`, so the
    // listener must not outlive the service.
    listener.handle = [this](const LocalRequest& request) {
        if (request.line.empty() && !request.tooLong) {
            return std::string();
        }
        return answer(request);
    };
    listener_ = std::make_unique<MCPSocketListener>(mainLoop_, std::move(listener));
}

// Stopping first leaves the flag set, so a handler that runs during the reset finds its wait
// already over.
MCPBridgeService::~MCPBridgeService() {
    stop();
    // Handlers still queued run now, without waiting for a main loop that may be gone.
    listener_.reset();
}

bool MCPBridgeService::start() {
    {
        std::lock_guard lock(hops_->mutex);
        // Cleared before listening begins: left set by an earlier stop(), the flag would make each
        // hop give up at once.
        hops_->stopping = false;
    }
    return listener_->start();
}

void MCPBridgeService::stop() {
    {
        // Set under the mutex, so a hop that has just tested the flag but is not yet asleep cannot
        // miss the wake-up.
        std::lock_guard lock(hops_->mutex);
        hops_->stopping = true;
    }
    hops_->changed.notify_all();
    listener_->stop();
}

std::string MCPBridgeService::answer(const LocalRequest& line) {
    if (line.tooLong) {
        return errorAnswer("", "request exceeds 65536 bytes", "INVALID_ARGS");
    }
    const json request = parseOutsideJson(line.line);
    // Indexing a const object by a key it lacks is undefined, so contains() has to come before the
    // type test.
    if (request.is_discarded() || !request.is_object() || !request.contains("tool") ||
        !request["tool"].is_string()) {
        return errorAnswer("", "request must be a JSON object with a 'tool' field", "INVALID_ARGS");
    }
    const std::string tool = request["tool"].get<std::string>();
    std::string id;
    if (const auto found = request.find("id"); found != request.end() && found->is_string()) {
        id = found->get<std::string>();
    }
    json arguments = json::object();
    if (const auto found = request.find("arguments");
        found != request.end() && found->is_object()) {
        arguments = *found;
    }
    std::string agent = "unknown";
    if (const auto found = request.find("agent"); found != request.end() && found->is_string()) {
        agent = found->get<std::string>();
    }

    std::optional<Failure> failure;
    json result = dispatch(tool, arguments, agent, failure);
    // A result with an `error` text becomes an error answer, unless it has a `status` too:
    // {"error":"x","status":"y"} goes back whole as a result.
    if (!failure && result.is_object() && result.contains("error") && result["error"].is_string() &&
        !result.contains("status")) {
        const std::string message = result["error"].get<std::string>();
        failure = Failure{message, codeFor(message)};
    }
    if (failure) {
        try {
            return errorAnswer(id, failure->message, failure->code);
        } catch (const json::exception&) {
            return errorAnswer(id, "response is not JSON-serializable", "TOOL_FAILED");
        }
    }
    try {
        return serialised(json{{"id", id}, {"result", result}});
    } catch (const json::exception&) {
    }
    try {
        return serialised(json{{"id", id}, {"result", repaired(result)}});
    } catch (const json::exception&) {
        return errorAnswer(id, "response is not JSON-serializable", "TOOL_FAILED");
    }
}

json MCPBridgeService::dispatch(const std::string& tool, const json& arguments,
                                const std::string& agent, std::optional<Failure>& failure) {
    if (tool == "__list_tools") {
        return {{"tools", bridge_->toolDefinitions()}};
    }
    const bool engineTool = tool.starts_with("orvex_");
    if (!engineTool && !tool.starts_with("shortcuts_")) {
        failure = Failure{"Unknown tool: " + tool, "UNKNOWN_TOOL"};
        return nullptr;
    }
    if (const auto engine = bridge_->engine()) {
        engine->debugLog().write("MCP bridge: " + agent + " → " + tool);
    }
    if (engineTool) {
        return onMainThread(tool, arguments, failure);
    }
    // Only "shortcuts_" tools get this far; they need the engine to exist although they do not run
    // on its loop.
    if (!bridge_->engine()) {
        failure = Failure{"Orvex engine is not available", "TOOL_FAILED"};
        return nullptr;
    }
    return bridge_->handleToolCall(tool, arguments);
}

json MCPBridgeService::onMainThread(const std::string& tool, const json& arguments,
                                    std::optional<Failure>& failure) {
    // Already on the main loop, waiting for a posted task would block the very thread that has to
    // run it.
    if (mainLoop_.isCurrent()) {
        return bridge_->callOnMainThread(tool, arguments);
    }
    // The result lives in shared state: a hop that gave up leaves the task behind, and the task
    // must still have somewhere to put what it made.
    struct Slot {
        std::optional<json> result;
        bool done = false;
    };
    auto slot = std::make_shared<Slot>();
    // The task captures copies and shared pointers but not `this`, because it may run after the
    // service is gone.
    mainLoop_.post([slot, hops = hops_, bridge = bridge_, tool, arguments] {
        std::optional<json> result;
        try {
            result = bridge->callOnMainThread(tool, arguments);
        } catch (const std::exception& error) {
            // As an `error` dictionary, an exception reaches answer() like a tool's own failure:
            // "orvex_stop failed: bad value" is sent with TOOL_FAILED.
            result = json{{"error", std::string(tool + " failed: ") + error.what()}};
        }
        {
            std::lock_guard lock(hops->mutex);
            slot->result = std::move(result);
            slot->done = true;
        }
        hops->changed.notify_all();
    });
    std::unique_lock lock(hops_->mutex);
    // The hops share one condition, so a wake-up may be meant for another; the predicate tests
    // this slot again.
    const bool finished = hops_->changed.wait_for(lock, options_.mainThreadTimeout,
                                                  [&] { return slot->done || hops_->stopping; });
    // Reached when the time ran out or stop() ended the wait; a result already there wins over
    // stopping. The posted task is not withdrawn, so a tool answered with TIMEOUT may still run or
    // finish afterwards.
    if (!finished || !slot->done) {
        failure = Failure{tool + " did not finish within 30 s", "TIMEOUT"};
        return nullptr;
    }
    if (!slot->result) {
        failure = Failure{"no response from " + tool, "TOOL_FAILED"};
        return nullptr;
    }
    return *slot->result;
}

}  // namespace orvex::mcp
