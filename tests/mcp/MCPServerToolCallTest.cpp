/*
 * Runs tool calls through policy, approval, rate limit, handler and audit log, and compares the
 * results, the records and the approval requests. The fixture builds an environment from a
 * temporary home, a manual clock and stub tools that note their names in a shared list. A test
 * that needs a policy writes the file before it builds the executor or server meant to use it. Two
 * tests feed JSON-RPC lines to a real server and read its answers from a pipe, because they check
 * what happens between the reading thread and the workers. The environment's callbacks point back
 * into the fixture, so executors and servers must end before it does.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <fstream>
#include <mutex>
#include <nlohmann/json.hpp>
#include <thread>

#include "base/AtomicFile.h"
#include "mcp/server/MCPLog.h"
#include "mcp/server/MCPServer.h"
#include "mcp/server/MCPToolExecutor.h"
#include "mcp/server/MCPToolResult.h"
#include "support/TemporaryHome.h"

namespace orvex::mcp {
namespace {

using nlohmann::json;

// An approval broker whose answer the test chooses; it remembers what it was asked.
class ScriptedApproval final : public MCPApprovalGateway {
  public:
    BridgeStatus status() override { return BridgeStatus::reachable; }
    // The request is stored before the answer is chosen, so a denied one is recorded as well.
    MCPApprovalResult request(const std::string& tool, const std::string& summary,
                              const std::vector<std::string>& names,
                              const std::vector<std::string>& shown) override {
        requests.push_back({tool, summary, names, shown});
        return approve ? MCPApprovalResult{true, "approved once", "OK"}
                       : MCPApprovalResult{false, "denied by user", "DENIED_BY_USER"};
    }
    struct Request {
        std::string tool;
        std::string summary;
        std::vector<std::string> names;
        std::vector<std::string> shown;
    };
    // Read at each request, so a test can change the answer between two calls on the same
    // executor.
    bool approve = true;
    // Kept in the order asked; an empty list is how tests prove that nobody was asked.
    std::vector<Request> requests;
};

// An approval broker that answers "approved" only once the test releases it.
class GatedApproval final : public MCPApprovalGateway {
  public:
    BridgeStatus status() override { return BridgeStatus::reachable; }
    // Blocks the calling thread until release(). The flag is set and signalled before the wait, so
    // waitUntilAsked() can return while this call is still held, and the wait gives up the mutex,
    // without which release() could not get in.
    MCPApprovalResult request(const std::string&, const std::string&,
                              const std::vector<std::string>&,
                              const std::vector<std::string>&) override {
        std::unique_lock lock(mutex_);
        asked_ = true;
        changed_.notify_all();
        changed_.wait(lock, [this] { return released_; });
        return {true, "approved once", "OK"};
    }
    // Returns at once if the request came first: asked_ stays set, so a signal sent before the
    // wait began is not lost.
    void waitUntilAsked() {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return asked_; });
    }
    // Opens the gate for good: later requests no longer wait. A test that never calls this leaves
    // the asking thread blocked.
    void release() {
        std::lock_guard lock(mutex_);
        released_ = true;
        changed_.notify_all();
    }

  private:
    // Guards both flags, which the test thread and the asking thread share.
    std::mutex mutex_;
    // Serves both flags; each waiter checks its own one again after waking, so a signal meant for
    // the other does no harm.
    std::condition_variable changed_;
    bool asked_ = false;
    bool released_ = false;
};

// A running application's bridge that lists two tools of its own and echoes calls.
class ListingBridge final : public MCPBridgeGateway {
  public:
    BridgeStatus status() override { return BridgeStatus::reachable; }
    MCPBridgeCallResult call(const std::string& tool, const json& arguments, const std::string&,
                             Duration) override {
        // Of the three names listed, the server is expected to drop "not_a_bridge_tool", so that a
        // bridge cannot add tools under any name it likes.
        if (tool == "__list_tools") {
            return MCPBridgeCallResult::success(
                {{"tools", json::array({{{"name", "orvex_list_shortcuts"}},
                                        {{"name", "not_a_bridge_tool"}},
                                        {{"name", "shortcuts_list"}}})}});
        }
        // The echo lets a test see the exact name and arguments that were forwarded.
        return MCPBridgeCallResult::success({{"called", tool}, {"arguments", arguments}});
    }
};

// Holds what the stub tools and callbacks write to. Executors are locals of the test bodies, so
// they are destroyed before these members are.
class MCPServerToolCallTest : public ::testing::Test {
  protected:
    void SetUp() override {
        MCPLog::setSink([this](std::string_view line) { logLines.emplace_back(line); });
    }
    // The sink holds a pointer to this fixture, so it has to go before the fixture does.
    void TearDown() override { MCPLog::setSink({}); }

    // With the default null gateways the server behaves as if the application were not running:
    // ask-level calls are refused and bridge calls fail.
    MCPToolExecutor makeExecutor(std::shared_ptr<MCPApprovalGateway> approval = nullptr,
                                 std::shared_ptr<MCPBridgeGateway> bridge = nullptr) {
        return MCPToolExecutor(makeEnvironment(std::move(approval), std::move(bridge)));
    }

    // Separate from makeExecutor() so that a test can replace the session, the tools or the
    // approval gateway before it creates a server itself.
    MCPServerEnvironment makeEnvironment(std::shared_ptr<MCPApprovalGateway> approval,
                                         std::shared_ptr<MCPBridgeGateway> bridge) {
        MCPServerEnvironment environment;
        environment.clock = &clock;
        environment.supportFolder = home.paths().supportFolder();
        // The lookup finds nothing under whatever name it is asked, so the surroundings of the
        // test run cannot change the outcome; calls are then audited as "anonymous".
        environment.session = std::make_shared<MCPSessionState>(
            [](const char*) -> std::optional<std::string> { return std::nullopt; });
        environment.approval = std::move(approval);
        environment.bridge = std::move(bridge);
        // Moves the manual clock instead of waiting, so a 30-second sleep costs no time but still
        // ages the rate-limit window and any burst.
        environment.sleep = [this](Duration duration) {
            sleeps.push_back(duration);
            clock.advance(duration);
        };
        environment.registerTools = [this](MCPToolRegistry& registry) {
            for (const char* name : {"click", "type_text", "screenshot", "find_element"}) {
                // The name is captured by value: the loop variable is gone when the handler runs,
                // while the literal it points to lives on.
                registry.add(name, [this, name](const json& arguments) {
                    // Noted before the outcome is decided, so a run that fails is counted too.
                    ran.push_back(name);
                    // Looks at the values and not at their names, so {"button": "fail"} and
                    // {"title": "fail"} both make a tool fail.
                    if (std::any_of(arguments.begin(), arguments.end(),
                                    [](const json& value) { return value == "fail"; })) {
                        return MCPToolResult::failure("ELEMENT_NOT_FOUND", "no such element");
                    }
                    return MCPToolResult::text(std::string(name) + " done");
                });
            }
            // Throws rather than returning a failure, to exercise the path that turns an exception
            // into a TOOL_FAILED result.
            registry.add("mouse_move", [](const json&) -> json {
                throw std::runtime_error("the display went away");
            });
        };
        return environment;
    }

    // Replaces any earlier policy file of the same test. The folder is created first because the
    // write needs it to exist.
    void writePolicy(const json& policy) {
        createDirectories(home.paths().supportFolder());
        writeFileAtomically(home.paths().supportFolder() / "mcp-policy.json", policy.dump());
    }

    // Returns the whole current log, oldest record first. If there is no file the stream fails to
    // open and the list is empty.
    std::vector<json> auditRecords(MCPToolExecutor& executor) {
        // Records may still be on their way to the file, so reading without the flush could miss
        // the latest ones.
        executor.server().auditLog().flush();
        std::vector<json> records;
        std::ifstream stream(executor.server().auditLog().currentFile());
        for (std::string line; std::getline(stream, line);) {
            records.push_back(json::parse(line));
        }
        return records;
    }

    // A result without text becomes JSON null; text that is not JSON throws and so fails the test.
    static json parsedText(const MCPToolCallResult& result) {
        return json::parse(result.text.value_or("null"));
    }

    testing::TemporaryHome home;
    ManualClock clock;
    std::vector<Duration> sleeps;
    // Names of the stub tools that really ran, in order. A refused call must leave no entry here.
    std::vector<std::string> ran;
    std::vector<std::string> logLines;
};

TEST_F(MCPServerToolCallTest, WithoutPolicyFileReadingToolsRunAndActuatingOnesNeedApproval) {
    // No policy is written and there is no approval gateway, so a tool at the ask level has nobody
    // to approve it and is refused.
    auto executor = makeExecutor();
    const auto screenshot = executor.callTool("screenshot", json::object());
    EXPECT_FALSE(screenshot.isError);
    EXPECT_EQ(screenshot.text, "screenshot done");

    // Passed as y, x but audited as x, y below: the record holds the argument names in sorted
    // order and none of the values.
    const auto click = executor.callTool("click", {{"y", 2}, {"x", 1}});
    EXPECT_TRUE(click.isError);
    EXPECT_EQ(click.code, "APPROVAL_UNAVAILABLE_APP_NOT_RUNNING");
    EXPECT_EQ(click.text,
              "Error [APPROVAL_UNAVAILABLE_APP_NOT_RUNNING]: Policy denied 'click': requires "
              "approval (Orvex app not running)");
    EXPECT_EQ(ran, std::vector<std::string>{"screenshot"});

    const auto records = auditRecords(executor);
    // The screenshot ran without leaving a record, so the refused click is the only one.
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0]["tool"], "click");
    EXPECT_EQ(records[0]["decision"], "denied");
    EXPECT_EQ(records[0]["code"], "APPROVAL_UNAVAILABLE_APP_NOT_RUNNING");
    EXPECT_EQ(records[0]["args"], json::array({"x", "y"}));
    EXPECT_EQ(records[0]["agent"], "anonymous");
}

TEST_F(MCPServerToolCallTest, ApprovedAskRunsAndIsAuditedAsAllowed) {
    auto approval = std::make_shared<ScriptedApproval>();
    auto executor = makeExecutor(approval);
    const auto click = executor.callTool("click", {{"x", 1}, {"y", 2}});
    EXPECT_FALSE(click.isError);
    ASSERT_EQ(approval->requests.size(), 1u);
    EXPECT_EQ(approval->requests[0].tool, "click");
    EXPECT_EQ(approval->requests[0].names, (std::vector<std::string>{"x", "y"}));
    // The user sees what the call does and its values, not only the names.
    EXPECT_EQ(approval->requests[0].summary,
              "Clicks the left mouse button at (1, 2) on the screen.");
    EXPECT_EQ(approval->requests[0].shown, (std::vector<std::string>{"x: 1", "y: 2"}));

    // From here on the same broker refuses; its code and reason must turn up unchanged in the
    // result of the call.
    approval->approve = false;
    const auto refused = executor.callTool("type_text", {{"text", "hi"}});
    EXPECT_EQ(refused.code, "DENIED_BY_USER");
    EXPECT_EQ(refused.text, "Error [DENIED_BY_USER]: Policy denied 'type_text': denied by user");

    const auto records = auditRecords(executor);
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0]["decision"], "allowed");
    // Only a refusal carries a code; an allowed call is recorded without one.
    EXPECT_FALSE(records[0].contains("code"));
    EXPECT_EQ(records[1]["decision"], "denied");
}

TEST_F(MCPServerToolCallTest, PolicyLevelsDecide) {
    struct Case {
        json policy;
        std::string tool;
        std::optional<std::string> failure;  // the text of the refusal, if refused
    };
    // A tool's own entry wins over the global level, which is why screenshot runs under "lockdown"
    // while find_element does not. An unknown level such as "sometimes" refuses the call and does
    // not fall back to the tool's default.
    const std::vector<Case> cases = {
        {{{"globalLevel", "lockdown"}, {"tools", {{"screenshot", "always"}}}}, "screenshot", {}},
        {{{"globalLevel", "lockdown"}, {"tools", {{"screenshot", "always"}}}},
         "find_element",
         "Error [POLICY_DENIED]: Policy denied 'find_element': denied by policy"},
        {{{"globalLevel", "permissive"}}, "click", {}},
        {{{"tools", {{"click", "sometimes"}}}},
         "click",
         "Error [POLICY_DENIED]: Policy denied 'click': unknown policy level 'sometimes'"},
        {{{"tools", {{"screenshot", "deny"}}}},
         "screenshot",
         "Error [POLICY_DENIED]: Policy denied 'screenshot': denied by policy"},
        {json::array(), "screenshot", {}},  // unreadable file: the defaults
    };
    for (const auto& [policy, tool, failure] : cases) {
        writePolicy(policy);
        // Built after the policy is written and anew for each case, so no case depends on what an
        // earlier one loaded.
        auto executor = makeExecutor();
        const auto result = executor.callTool(tool, json::object());
        EXPECT_EQ(result.isError, failure.has_value()) << policy << " " << tool;
        if (failure) {
            EXPECT_EQ(result.text, *failure);
        }
    }
}

TEST_F(MCPServerToolCallTest, ThirtyFirstActuationIsRateLimitedUntilABurst) {
    writePolicy({{"tools", {{"click", "always"}, {"boost_rate_limit", "always"}}}});
    auto executor = makeExecutor();
    // The clock stands still here, so all thirty clicks fall at the same instant and fill the
    // default budget of 30.
    for (int i = 0; i < 30; ++i) {
        ASSERT_FALSE(executor.callTool("click", json::object()).isError) << i;
    }
    const auto limited = executor.callTool("click", json::object());
    EXPECT_EQ(limited.code, "RATE_LIMITED");
    EXPECT_EQ(limited.text,
              "Error [RATE_LIMITED]: Rate limit exceeded for actuating tools (max 30/min; "
              "configurable via rateLimitPerMinute in mcp-policy.json)");
    // Reading tools are never limited.
    EXPECT_FALSE(executor.callTool("screenshot", json::object()).isError);

    // Ninety seconds are asked for and 20 granted, which the answer has to say.
    const auto boost = executor.callTool("boost_rate_limit", {{"seconds", 90}});
    EXPECT_FALSE(boost.isError);
    EXPECT_EQ(parsedText(boost),
              (json{{"burst_seconds", 20.0},
                    {"max_burst_seconds", 20},
                    {"note",
                     "Unlimited actuations until the burst expires, then the normal "
                     "30/min budget resumes automatically. Call again to extend."}}));
    EXPECT_FALSE(executor.callTool("click", json::object()).isError);
    // At exactly 20 s the burst is over, while the thirty clicks are only 20 s old and still fill
    // the minute, so the next click is refused again.
    clock.advance(std::chrono::seconds(20));
    EXPECT_EQ(executor.callTool("click", json::object()).code, "RATE_LIMITED");

    const auto records = auditRecords(executor);
    const auto count = [&](const std::string& decision) {
        return std::count_if(records.begin(), records.end(),
                             [&](const json& r) { return r["decision"] == decision; });
    };
    EXPECT_EQ(count("allowed"), 30 + 1 + 1);  // the clicks, the boost, the click in the burst
    // One refusal before the burst and one after it. The screenshot appears in neither count.
    EXPECT_EQ(count("rate_limited"), 2);
}

TEST_F(MCPServerToolCallTest, RateLimitSettingIsClampedAndAlwaysToolsCanBeExempt) {
    struct Case {
        json limit;
        int effective;
    };
    // The limit is held between 1 and 600: 0 and -4 become 1, 1000 becomes 600. The string "12" is
    // not converted; it counts as not set and gives the default of 30.
    for (const auto& [limit, effective] :
         {Case{0, 1}, Case{1000, 600}, Case{-4, 1}, Case{"12", 30}, Case{45, 45}}) {
        writePolicy({{"rateLimitPerMinute", limit}});
        auto executor = makeExecutor();
        const json info = parsedText(executor.callTool("check_policy", json::object()));
        EXPECT_EQ(info["rate_limit_per_minute"], effective) << limit;
    }

    // With a budget of one, the second click would already be refused if "always" tools were not
    // exempt.
    writePolicy({{"rateLimitPerMinute", 1},
                 {"exemptAlwaysFromRateLimit", true},
                 {"tools", {{"click", "always"}}}});
    auto executor = makeExecutor();
    for (int i = 0; i < 5; ++i) {
        EXPECT_FALSE(executor.callTool("click", json::object()).isError) << i;
    }
}

TEST_F(MCPServerToolCallTest, CheckPolicyReportsLevelsReachabilityAndHeadroom) {
    writePolicy({{"tools", {{"click", "always"}, {"run_shell", "deny"}}}});
    auto executor = makeExecutor();
    // Takes one slot, which leaves 29 of the default 30 in the report below.
    executor.callTool("click", json::object());
    // Goes straight to dispatch(), so the boost needs no policy entry and uses up none of the
    // budget being checked.
    executor.server().dispatch("boost_rate_limit", {{"seconds", 2.55}});
    clock.advance(std::chrono::milliseconds(1000));

    const json all = parsedText(executor.callTool("check_policy", json::object()));
    EXPECT_EQ(all["approval_broker"], (json{{"reachable", false},
                                            {"status", "Orvex app not running"},
                                            {"code", "APPROVAL_UNAVAILABLE_APP_NOT_RUNNING"}}));
    EXPECT_EQ(all["shortcut_bridge"],
              (json{{"reachable", false},
                    {"status", "Orvex Pro is not running (no shortcut bridge socket)"},
                    {"code", "ORVEX_APP_NOT_RUNNING"}}));
    EXPECT_EQ(all["rate_limit_remaining"], 29);
    // 2.55 s were granted and 1 s has passed; the remaining 1.55 s is reported with one decimal,
    // as 1.5.
    EXPECT_EQ(all["burst_seconds_remaining"], 1.5);
    EXPECT_EQ(all["exempt_always_from_rate_limit"], false);
    EXPECT_EQ(all["levels"].size(), 22u + 39u);
    EXPECT_EQ(all["levels"]["click"], "always");
    EXPECT_EQ(all["levels"]["run_shell"], "deny");
    // This tool and the next have no policy entry, so these are their default levels.
    EXPECT_EQ(all["levels"]["type_text"], "ask");
    EXPECT_EQ(all["levels"]["orvex_list_shortcuts"], "always");

    // Naming a tool narrows the answer to that tool's level, without the full table.
    const json one = parsedText(executor.callTool("check_policy", {{"tool", "run_shell"}}));
    EXPECT_EQ(one["tool"], "run_shell");
    EXPECT_EQ(one["level"], "deny");
    EXPECT_FALSE(one.contains("levels"));
}

TEST_F(MCPServerToolCallTest, DispatchFailuresAreResultsWithCodes) {
    auto executor = makeExecutor();
    auto& server = executor.server();
    struct Case {
        std::string tool;
        std::string text;
    };
    // The cases differ in where the call breaks: a name nobody knows, a known tool without a
    // handler, a handler that throws, and two names that belong to the bridge, which is not there.
    // The last two show that dispatch() tells a bridge tool by its name even when no list could be
    // fetched.
    const std::vector<Case> cases = {
        {"foo", "Error [UNKNOWN_TOOL]: Unknown tool: foo"},
        {"read_screen",
         "Error [TOOL_FAILED]: Tool 'read_screen' is not available on this system yet"},
        {"mouse_move", "Error [TOOL_FAILED]: 'mouse_move' failed: the display went away"},
        {"orvex_no_such_tool",
         "Error [ORVEX_APP_NOT_RUNNING]: 'orvex_no_such_tool' failed: Orvex Pro is not running "
         "(no shortcut bridge socket)"},
        {"shortcuts_list",
         "Error [ORVEX_APP_NOT_RUNNING]: 'shortcuts_list' failed: Orvex Pro is not running (no "
         "shortcut bridge socket)"},
    };
    for (const auto& [tool, text] : cases) {
        // dispatch() hands back the raw result object; even the thrown exception must arrive as an
        // error result and not escape to the caller.
        const json result = server.dispatch(tool, json::object());
        EXPECT_EQ(MCPToolResult::firstText(result), text);
        EXPECT_TRUE(MCPToolResult::isError(result));
    }
}

// Nobody is asked to approve a tool that cannot run; a bridge tool the running application
// lists is known from then on.
TEST_F(MCPServerToolCallTest, UnknownToolsAreRefusedBeforeAnyoneIsAsked) {
    auto approval = std::make_shared<ScriptedApproval>();
    // Without a policy entry every one of these would be at the "ask" level.
    writePolicy({{"tools", {{"orvex_list_shortcuts", "ask"}}}});
    auto executor = makeExecutor(approval, std::make_shared<ListingBridge>());
    // Each name fails differently: one has no bridge prefix, one has the prefix but is not listed,
    // one is the bare prefix, and the last is listed by the bridge under a name the server does
    // not accept.
    for (const char* tool : {"foo", "orvex_no_such_tool", "shortcuts_", "not_a_bridge_tool"}) {
        const auto result = executor.callTool(tool, json::object());
        EXPECT_EQ(result.code, "UNKNOWN_TOOL") << tool;
    }
    EXPECT_TRUE(approval->requests.empty());
    EXPECT_FALSE(executor.callTool("orvex_list_shortcuts", json::object()).isError);
    // The only request is for the listed tool, so the four refusals above asked nobody.
    EXPECT_EQ(approval->requests.size(), 1u);
}

// An argument a tool does not take (a misspelt window_id, say) is refused with its name before
// anyone is asked, alone or as a batch step, rather than dropped while the tool acts anyway.
TEST_F(MCPServerToolCallTest, UnknownArgumentsAreRefusedWithTheirNames) {
    auto approval = std::make_shared<ScriptedApproval>();
    // Both are set to "always" so that the batch starts and its step is stopped by the argument
    // check alone.
    writePolicy({{"tools", {{"perform_actions", "always"}, {"type_text", "always"}}}});
    auto executor = makeExecutor(approval);
    // The click has no policy entry and would need approval, so an empty request list further down
    // proves that arguments are checked first.
    const auto click = executor.callTool("click", {{"x", 1}, {"y", 2}, {"windowId", 7}});
    EXPECT_EQ(click.code, "INVALID_ARGS");
    EXPECT_EQ(click.text,
              "Error [INVALID_ARGS]: Unknown argument 'windowId' for click; it takes: "
              "button, click_count, window_id, x, y");
    // Two unknown names are reported together and sorted, although "b" is passed first.
    const auto listed = executor.callTool("list_apps", {{"b", 1}, {"a", 2}});
    EXPECT_EQ(listed.text,
              "Error [INVALID_ARGS]: Unknown arguments 'a', 'b' for list_apps; it takes: "
              "include_accessory");
    EXPECT_TRUE(approval->requests.empty());
    EXPECT_TRUE(ran.empty());

    const json batch = parsedText(executor.callTool(
        "perform_actions",
        {{"steps", json::array({{{"tool", "type_text"}, {"args", {{"txt", "hi"}}}}})}}));
    // Inside a batch the refusal is the outcome of the step, with code and message in separate
    // fields instead of one "Error [...]" text.
    EXPECT_EQ(batch["results"][0],
              json({{"step", 0},
                    {"tool", "type_text"},
                    {"ok", false},
                    {"code", "INVALID_ARGS"},
                    {"error", "Unknown argument 'txt' for type_text; it takes: text"}}));
    EXPECT_TRUE(ran.empty());
}

// A call the client gave up on while it waited for approval does not run once approved, and
// gets no answer; the calls behind it go on.
TEST_F(MCPServerToolCallTest, ACancelledCallNeverRunsAndGetsNoAnswer) {
    writePolicy({{"tools", {{"click", "ask"}, {"type_text", "always"}}}});
    auto approval = std::make_shared<GatedApproval>();
    MCPServerEnvironment environment = makeEnvironment(approval, nullptr);
    // Unlike the fixture's session, this one finds a value under whatever name it looks up.
    environment.session = std::make_shared<MCPSessionState>(
        [](const char*) -> std::optional<std::string> { return "a-token-of-twenty-chars"; });
    // The server writes its answers to fds[1] and the test reads them from fds[0].
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    auto server = MCPServer::create(environment, fds[1]);
    server->handleLine(R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":{}})");
    // This must return while the click waits for approval on another thread; if it blocked here,
    // the lines below could never cancel or release the call.
    server->handleLine(
        R"({"jsonrpc":"2.0","id":7,"method":"tools/call","params":{"name":"click"}})");
    // Without this wait the cancellation could arrive before the approval was requested, and the
    // test would cover a different case.
    approval->waitUntilAsked();
    server->handleLine(
        R"({"jsonrpc":"2.0","method":"notifications/cancelled","params":{"requestId":7}})");
    // Approved only after the cancellation was handled, so the server holds a valid approval for a
    // call it must no longer run.
    approval->release();
    // Behind the cancelled call on the same queue, so its answer comes after that call ended.
    server->handleLine(
        R"({"jsonrpc":"2.0","id":9,"method":"tools/call","params":{"name":"type_text"}})");

    std::vector<json> answers;
    std::string pending;
    // Ends with the answer to call 9. An answer to call 7 would have been written before it, so it
    // would be among those collected.
    while (answers.empty() || answers.back()["id"] != 9) {
        char chunk[4096];
        const ssize_t count = ::read(fds[0], chunk, sizeof(chunk));
        ASSERT_GT(count, 0);
        // A read may stop in the middle of a line or bring several; what follows the last newline
        // stays in pending for the next round.
        pending.append(chunk, static_cast<std::size_t>(count));
        for (std::size_t end; (end = pending.find('\n')) != std::string::npos;) {
            answers.push_back(json::parse(pending.substr(0, end)));
            pending.erase(0, end + 1);
        }
    }
    // The answers to calls 1 and 9; the cancelled call 7 has none.
    ASSERT_EQ(answers.size(), 2u);
    EXPECT_EQ(answers[0]["id"], 1);
    EXPECT_EQ(ran, std::vector<std::string>{"type_text"});
    // The last task may still be finishing after its answer was written: the server waits for
    // it, on this thread.
    server.reset();
    ::close(fds[0]);
    ::close(fds[1]);
}

// A call that never waits (the agent's identity) is answered before handleLine() returns when
// a tool worker is free; one the policy asks approval for, or one that four calls in hand would
// keep waiting, goes to the workers and never holds the reader.
TEST_F(MCPServerToolCallTest, ACallThatNeverWaitsRunsOnTheReaderOnlyWhenNothingHoldsIt) {
    // These four are shared with the tool handler through references. They are declared before the
    // server, so they outlive it even if an assertion ends the test early.
    std::mutex mutex;
    std::condition_variable changed;
    int started = 0;
    bool open = false;
    MCPServerEnvironment environment = makeEnvironment(nullptr, nullptr);
    environment.session =
        std::make_shared<MCPSessionState>([](const char* name) -> std::optional<std::string> {
            if (std::string_view(name) == "ORVEX_MCP_TOKEN") {
                return "a-token-of-twenty-chars";
            }
            return std::nullopt;
        });
    // Replaces the fixture's stubs with one tool that holds its worker until the test sets open.
    environment.registerTools = [&](MCPToolRegistry& registry) {
        registry.add("screenshot", [&](const json&) {
            std::unique_lock lock(mutex);
            // Counted under the lock before waiting, so the test can tell when the handlers really
            // hold their workers.
            ++started;
            changed.notify_all();
            changed.wait(lock, [&] { return open; });
            return MCPToolResult::text("shot");
        });
    };
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    auto server = MCPServer::create(environment, fds[1]);
    // The name is pasted into the JSON text as it is, so it must not contain characters that need
    // escaping.
    const auto identify = [&](int id, const std::string& name) {
        server->handleLine(R"({"jsonrpc":"2.0","id":)" + std::to_string(id) +
                           R"(,"method":"tools/call","params":{"name":"set_agent_identity",)"
                           R"("arguments":{"name":")" +
                           name + R"("}}})");
    };

    // Sent without an id, so it gets no answer and does not add to the seven lines counted at the
    // end.
    server->handleLine(R"({"jsonrpc":"2.0","method":"initialize","params":{}})");
    identify(1, "first-agent");
    // Checked without draining first: the name can only be certain at this point if the call ran
    // inside handleLine().
    ASSERT_EQ(server->session().agentName(), "first-agent");

    for (int id = 2; id < 6; ++id) {
        server->handleLine(R"({"jsonrpc":"2.0","id":)" + std::to_string(id) +
                           R"(,"method":"tools/call","params":{"name":"screenshot"}})");
    }
    {
        std::unique_lock lock(mutex);
        // Waits until all four handlers are inside their wait. Checking earlier could find a
        // worker still free, and the next call would then run at once.
        changed.wait(lock, [&] { return started == 4; });
    }
    identify(6, "second-agent");
    // The call is queued behind the four held ones, so the name has not changed yet although
    // handleLine() has returned.
    EXPECT_EQ(server->session().agentName(), "first-agent");
    {
        std::lock_guard lock(mutex);
        // Set under the lock so that a handler between its check and its wait cannot miss the
        // change.
        open = true;
    }
    changed.notify_all();
    // Waits for the queued calls, the identity call among them; only then is the new name certain
    // to be in place.
    server->drain();
    EXPECT_EQ(server->session().agentName(), "second-agent");

    writePolicy({{"tools", {{"set_agent_identity", "ask"}}}});
    auto approval = std::make_shared<GatedApproval>();
    environment.approval = approval;
    // Built from the same environment and so sharing the session object, which is why its agent
    // name starts as "second-agent".
    auto asking = MCPServer::create(environment, fds[1]);
    asking->handleLine(
        R"({"jsonrpc":"2.0","id":7,"method":"tools/call","params":{"name":"set_agent_identity",)"
        R"("arguments":{"name":"third-agent"}}})");
    approval->waitUntilAsked();
    // handleLine() has returned although approval is still pending, and the name stays as it was
    // until release().
    EXPECT_EQ(asking->session().agentName(), "second-agent");
    approval->release();
    asking->drain();
    EXPECT_EQ(asking->session().agentName(), "third-agent");

    // Every call was answered, each once.
    std::string answers;
    // Both servers write to this one pipe. The loop stops at seven newlines, one for each id from
    // 1 to 7, because another read after the last answer would block.
    for (char chunk[4096]; std::count(answers.begin(), answers.end(), '\n') < 7;) {
        const ssize_t count = ::read(fds[0], chunk, sizeof(chunk));
        ASSERT_GT(count, 0);
        answers.append(chunk, static_cast<std::size_t>(count));
    }
    // The answers may come in any order, so each id is searched for. Seven lines and seven
    // different ids together mean one answer each. The pattern relies on "id" being the first
    // member of an answer.
    for (int id = 1; id <= 7; ++id) {
        EXPECT_NE(answers.find(R"({"id":)" + std::to_string(id) + ","), std::string::npos) << id;
    }
    // The servers write to the pipe, so they are destroyed before its ends are closed.
    server.reset();
    asking.reset();
    ::close(fds[0]);
    ::close(fds[1]);
}

TEST_F(MCPServerToolCallTest, AllowedSetRefusesWithoutAskingOrAuditing) {
    auto approval = std::make_shared<ScriptedApproval>();
    auto executor = makeExecutor(approval);
    // The third argument limits what this caller may use at all. It is checked ahead of the
    // policy, so a click that would normally need approval is refused without a request or a
    // record.
    const auto result =
        executor.callTool("click", json::object(), std::set<std::string>{"screenshot"});
    EXPECT_EQ(result.code, "POLICY_DENIED");
    EXPECT_EQ(result.text, "Error [POLICY_DENIED]: Tool 'click' is not allowed for this caller");
    EXPECT_TRUE(approval->requests.empty());
    EXPECT_TRUE(auditRecords(executor).empty());
    EXPECT_TRUE(executor.callTool("screenshot", json::object(), std::set<std::string>{"screenshot"})
                    .text.has_value());
}

TEST_F(MCPServerToolCallTest, AgentIdentityNeedsOneToSixtyFourCharactersAndIsAudited) {
    writePolicy({{"tools", {{"click", "always"}}}});
    auto executor = makeExecutor();
    // Empty, one character too long, not a string, and null: all four get the same message.
    for (const json& name : {json(""), json(std::string(65, 'a')), json(7), json()}) {
        const auto refused = executor.callTool("set_agent_identity", {{"name", name}});
        EXPECT_EQ(refused.text, "Error [INVALID_ARGS]: Required: name (1–64 chars)") << name;
    }
    // Sixty-four characters, counted as characters rather than bytes.
    std::string longest;
    for (int i = 0; i < 64; ++i) {
        // This letter takes two bytes in UTF-8, so the finished name has 64 characters in 128
        // bytes, and a check on bytes would refuse it.
        longest += "é";
    }
    EXPECT_FALSE(executor.callTool("set_agent_identity", {{"name", longest}}).isError);
    // The name set just before can still be replaced by another call of the tool.
    const auto set = executor.callTool("set_agent_identity", {{"name", "pinecrest-agent"}});
    EXPECT_EQ(set.text,
              "Agent identity set to 'pinecrest-agent'. It will appear in the audit log for every "
              "action and as the default 'from' on agent-bus messages.");
    EXPECT_TRUE(executor.server().session().agentNameLocked());
    // A name the agent chose itself is locked, so the client's name offered afterwards must not
    // replace it in the audit log.
    executor.server().session().adoptClientName("some-client");
    executor.callTool("click", json::object());
    EXPECT_EQ(auditRecords(executor).back()["agent"], "pinecrest-agent");
    EXPECT_EQ(logLines.back(), "👤 Agent identified as 'pinecrest-agent'");
}

TEST_F(MCPServerToolCallTest, PerformActionsRefusesBadBatchesBeforeRunningAnything) {
    writePolicy({{"tools", {{"perform_actions", "always"}, {"click", "always"}}}});
    auto executor = makeExecutor();
    const json tooMany = json::array();
    json steps = json::array();
    // Fifty-one steps, one more than a batch may have.
    for (int i = 0; i < 51; ++i) {
        steps.push_back({{"tool", "click"}});
    }
    struct Case {
        json arguments;
        std::string text;
    };
    // In the last case the first step is valid and the second is not an object. The whole batch
    // has to be refused, without running that first click.
    const std::vector<Case> cases = {
        {{{"steps", steps}}, "Error [INVALID_ARGS]: Too many steps (max 50)"},
        {{{"steps", json::array()}},
         "Error [INVALID_ARGS]: Required parameter: steps (non-empty array of {tool, args})"},
        {json::object(),
         "Error [INVALID_ARGS]: Required parameter: steps (non-empty array of {tool, args})"},
        {{{"steps", json::array({{{"tool", "click"}}, "click"})}},
         "Error [INVALID_ARGS]: Required parameter: steps (non-empty array of {tool, args})"},
    };
    for (const auto& [arguments, text] : cases) {
        EXPECT_EQ(executor.callTool("perform_actions", arguments).text, text);
    }
    EXPECT_TRUE(ran.empty());
}

TEST_F(MCPServerToolCallTest, PerformActionsRunsStepsAndRecordsEachOutcome) {
    writePolicy({{"tools",
                  {{"perform_actions", "always"},
                   {"click", "always"},
                   {"type_text", "always"},
                   {"mouse_drag", "deny"}}}});
    auto executor = makeExecutor();
    // One step for each kind of outcome, eight in all: success, a sleep that is too long, a sleep
    // without a duration, a tool that cannot be batched, a missing tool name, a denied tool, a
    // tool that fails, and arguments that are not an object.
    const json steps = json::array({
        {{"tool", "click"}, {"args", {{"x", 1}}}},
        {{"tool", "sleep"}, {"args", {{"seconds", 100}}}},
        {{"tool", "sleep"}},
        {{"tool", "run_shell"}, {"args", {{"command", "true"}}}},
        {{"args", json::object()}},
        {{"tool", "mouse_drag"}, {"args", {{"to_x", 1}}}},
        {{"tool", "find_element"}, {"args", {{"title", "fail"}}}},
        {{"tool", "type_text"}, {"args", "not an object"}},
    });
    // With abort_on_failure off, the steps after a failed one still run, so all eight outcomes can
    // be compared at once.
    const json batch = parsedText(
        executor.callTool("perform_actions", {{"steps", steps}, {"abort_on_failure", false}}));

    const std::string allowed =
        "click, click_element, find_element, mouse_drag, mouse_move, mouse_scroll, "
        "orvex_run_shortcut, press_key, sleep, type_text, wait_until";
    EXPECT_EQ(batch["steps_total"], 8);
    // Steps 0, 1, 2 and 7 succeed. The last one runs even though its arguments are a string.
    EXPECT_EQ(batch["steps_succeeded"], 4);
    EXPECT_EQ(batch["aborted"], false);
    // The raw string needs the x delimiter because the text contains a closing bracket followed by
    // a quote, which would end a plain one.
    json expected = json::parse(R"x([
        {"step": 0, "tool": "click", "ok": true, "result": "click done"},
        {"step": 1, "tool": "sleep", "ok": true},
        {"step": 2, "tool": "sleep", "ok": true},
        {"step": 3, "tool": "run_shell", "ok": false, "code": "INVALID_ARGS"},
        {"step": 4, "ok": false, "error": "missing 'tool'", "code": "INVALID_ARGS"},
        {"step": 5, "tool": "mouse_drag", "ok": false, "code": "POLICY_DENIED",
         "error": "denied by policy (level 'deny')"
},
        {"step": 6, "tool": "find_element", "ok": false, "code": "ELEMENT_NOT_FOUND",
         "result": "Error [ELEMENT_NOT_FOUND]: no such element"},
        {"step": 7, "tool": "type_text", "ok": true, "result": "type_text done"}
    ])x");
    // Filled in here because the message contains the whole list of tools that can be batched.
    expected[3]["error"] = "tool not batchable (allowed: " + allowed + ")";
    EXPECT_EQ(batch["results"], expected);
    // The 100 seconds asked for are cut to 30, and a sleep without a duration takes half a second.
    EXPECT_EQ(sleeps,
              (std::vector<Duration>{std::chrono::seconds(30), std::chrono::milliseconds(500)}));

    // One rate-limit slot and one "allowed" record for the batch; the denied step is audited.
    const auto records = auditRecords(executor);
    // The steps refused as invalid and the one that failed leave no record of their own.
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0]["tool"], "perform_actions");
    EXPECT_EQ(records[0]["decision"], "allowed");
    EXPECT_EQ(records[1]["tool"], "mouse_drag");
    EXPECT_EQ(records[1]["decision"], "denied");
    EXPECT_EQ(records[1]["args"], json::array({"to_x"}));
    const json info = parsedText(executor.callTool("check_policy", json::object()));
    // The two sleeps moved the clock by 30.5 s, so the batch's single slot is still inside the
    // minute: 30 - 1 = 29.
    EXPECT_EQ(info["rate_limit_remaining"], 29);
}

TEST_F(MCPServerToolCallTest, PerformActionsStopsAtTheFirstFailureByDefault) {
    writePolicy({{"tools", {{"perform_actions", "always"}, {"click", "always"}}}});
    auto executor = makeExecutor();
    // The first click gets the value "fail" and fails in its handler, so the second must not be
    // tried.
    const json batch = parsedText(executor.callTool(
        "perform_actions",
        {{"steps", json::array({{{"tool", "click"}, {"args", {{"button", "fail"}}}},
                                {{"tool", "click"}}})}}));
    EXPECT_EQ(batch["aborted"], true);
    EXPECT_EQ(batch["steps_total"], 2);
    EXPECT_EQ(batch["steps_succeeded"], 0);
    // Steps that were never reached have no entry, so the list is shorter than steps_total.
    EXPECT_EQ(batch["results"].size(), 1u);
    EXPECT_EQ(ran.size(), 1u);
}

TEST_F(MCPServerToolCallTest, PerformActionsAsksOnceForTheAskLevelToolsOfTheBatch) {
    // Only the batch tool is set to "always"; click and type_text stay at their default ask level,
    // and it is for them that the user is asked.
    writePolicy({{"tools", {{"perform_actions", "always"}}}});
    auto approval = std::make_shared<ScriptedApproval>();
    auto executor = makeExecutor(approval);
    const json steps = json::array({{{"tool", "type_text"}},
                                    {{"tool", "click"}},
                                    {{"tool", "find_element"}},
                                    {{"tool", "click"}},
                                    {{"tool", "sleep"}, {"args", {{"seconds", 0}}}}});

    const json batch = parsedText(executor.callTool("perform_actions", {{"steps", steps}}));
    EXPECT_EQ(batch["steps_succeeded"], 5);
    ASSERT_EQ(approval->requests.size(), 1u);
    EXPECT_EQ(approval->requests[0].tool, "perform_actions");
    // The ask-level tools are sorted and named once each, so the two clicks appear as one. The
    // shown list is the opposite: every step, in running order, numbered from 1, including those
    // that need no approval.
    EXPECT_EQ(approval->requests[0].summary,
              "perform_actions batch (5 steps) using: click, type_text");
    EXPECT_EQ(approval->requests[0].names, (std::vector<std::string>{"click", "type_text"}));
    EXPECT_EQ(approval->requests[0].shown,
              (std::vector<std::string>{"1. type_text", "2. click", "3. find_element", "4. click",
                                        "5. sleep (seconds: 0)"}));

    approval->approve = false;
    // The list still holds the runs of the approved batch, which would hide whether the refused
    // one ran anything.
    ran.clear();
    const auto refused = executor.callTool("perform_actions", {{"steps", steps}});
    EXPECT_EQ(refused.text,
              "Error [DENIED_BY_USER]: Policy denied 'perform_actions' batch (click, type_text): "
              "denied by user");
    // One refusal stops the whole batch, including find_element and sleep, which need no approval
    // themselves.
    EXPECT_TRUE(ran.empty());
    EXPECT_EQ(auditRecords(executor).back()["decision"], "denied");
}

TEST_F(MCPServerToolCallTest, ToolListFallsBackWhenTheApplicationCannotListItsTools) {
    auto offline = makeExecutor();
    const json tools = offline.server().toolList();
    // The server's own 43 tools come first, at 0 to 42; the 14 built-in bridge entries follow, at
    // 43 to 56.
    ASSERT_EQ(tools.size(), 43u + 14u);
    EXPECT_EQ(tools[0]["name"], "screenshot");
    EXPECT_EQ(tools[42]["name"], "perform_actions");
    EXPECT_EQ(tools[43]["name"], "orvex_list_shortcuts");
    EXPECT_EQ(tools[56]["name"], "orvex_save");

    auto online = makeExecutor(nullptr, std::make_shared<ListingBridge>());
    const json listed = online.server().toolList();
    // The bridge's answer replaces the built-in entries instead of adding to them, and one of its
    // three names is dropped, which leaves two.
    ASSERT_EQ(listed.size(), 43u + 2u);
    EXPECT_EQ(listed[43]["name"], "orvex_list_shortcuts");
    EXPECT_EQ(listed[44]["name"], "shortcuts_list");

    // The argument reaches the bridge unchanged; it is not refused as unknown, as it would be for
    // one of the server's own tools.
    const auto called = online.callTool("shortcuts_list", {{"a", 1}});
    EXPECT_EQ(parsedText(called), (json{{"called", "shortcuts_list"}, {"arguments", {{"a", 1}}}}));
}

}  // namespace
}  // namespace orvex::mcp
