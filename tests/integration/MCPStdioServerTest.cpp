/*
 * Starts the `orvex mcp` binary as a child process and checks what it writes, line by line, for
 * JSON-RPC requests sent over its standard input. Each test builds a McpServerProcess on the
 * fixture's temporary home, sends messages, reads the answers in the order the requests went out,
 * and then closes input to collect the exit status. The policy file has to be written before the
 * server starts, while the audit file and standard error are read after it has ended. Since one
 * pipe carries the answers in sequence, an answer that is not read is taken for the answer to the
 * next request.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>

#include "support/PipedProcess.h"
#include "support/TemporaryHome.h"

namespace orvex {
namespace {

using nlohmann::json;

// Exactly the minimum length for a token, so servers started with the default get past the token
// check of tools/call.
constexpr const char* kToken16 = "0123456789abcdef";

// `orvex mcp` in a temporary home, spoken to over its real standard input and output.
class McpServerProcess {
  public:
    // The map is taken by value and the fixed keys are assigned afterwards, so a test can add
    // variables such as DISPLAY or ORVEX_AGENT_NAME but cannot point the server away from the
    // temporary home.
    explicit McpServerProcess(const testing::TemporaryHome& home,
                              std::optional<std::string> token = kToken16,
                              std::map<std::string, std::string> extra = {}) {
        extra["HOME"] = home.root().string();
        extra["XDG_DATA_HOME"] = (home / "data").string();
        extra["XDG_STATE_HOME"] = (home / "state").string();
        extra["XDG_CONFIG_HOME"] = (home / "config").string();
        // An empty token counts as no token: both are shorter than the minimum.
        extra["ORVEX_MCP_TOKEN"] = token.value_or("");
        // The process is held in an optional so that it starts only here, once its environment is
        // complete.
        process_.emplace(ORVEX_BINARY, std::vector<std::string>{"mcp"}, extra);
    }

    // Sends the bytes as they are, without a newline, so a test can split one request over several
    // writes or send text that is not JSON.
    void send(const std::string& bytes) { process_->writeToStdin(bytes); }
    // dump() without indentation escapes newlines inside strings, so a message takes exactly one
    // line. It throws on invalid UTF-8, so such input has to go through send().
    void request(const json& message) { send(message.dump() + "\n"); }

    // Takes the next line of output, whichever request it belongs to. When there is none, the
    // failure is recorded and a null value returned, so the caller's own comparison fails as well;
    // a line that is not JSON makes parse() throw.
    json response() {
        const auto line = process_->readStdoutLine();
        if (!line) {
            ADD_FAILURE() << "the server wrote no response";
            return json();
        }
        return json::parse(*line);
    }
    // Sends a ping and returns the first response, proving nothing else was written before it.
    json nextAfterPing(int id = 999) {
        // The id should differ from those of earlier requests, because it is what tells the ping's
        // answer from a stray one.
        request({{"jsonrpc", "2.0"}, {"id", id}, {"method", "ping"}});
        return response();
    }

    // Ends input and returns the exit status, with everything the server wrote afterwards.
    int finish(std::vector<json>* remaining = nullptr) {
        // The server shuts down at the end of its input, so closing comes before the loop that
        // reads to the end of its output. Emptying the pipe before wait() also keeps a server with
        // much left to write from blocking on a full pipe.
        process_->closeStdin();
        while (auto line = process_->readStdoutLine()) {
            if (remaining != nullptr) {
                remaining->push_back(json::parse(*line));
            }
        }
        return process_->wait();
    }

    // Gives access to standard error and signals. The tests read standard error only after the
    // server has ended, when its log is complete.
    testing::PipedProcess& process() { return *process_; }

  private:
    std::optional<testing::PipedProcess> process_;
};

class MCPStdioServerTest : public ::testing::Test {
  protected:
    // This variable outranks the client's name in audit records, so a value left in the
    // environment of the test run would change the agent that the tests expect.
    void SetUp() override { ::unsetenv("ORVEX_AGENT_NAME"); }

    // Has to agree with the XDG_DATA_HOME that McpServerProcess sets, which is the "data" folder
    // of the same home.
    std::filesystem::path supportFolder() const { return home / "data" / "OrvexPro"; }

    // Call this before starting the server. The temporary stream closes at the end of its
    // statement, so the file is complete by the time a server can open it.
    void writePolicy(const json& policy) {
        std::filesystem::create_directories(supportFolder());
        std::ofstream(supportFolder() / "mcp-policy.json") << policy.dump();
    }

    // Parses one record per line, anew at each call. A missing file gives an empty list, so tests
    // check the size before they index.
    std::vector<json> auditRecords() const {
        std::vector<json> records;
        std::ifstream stream(supportFolder() / "mcp-audit.jsonl");
        for (std::string line; std::getline(stream, line);) {
            records.push_back(json::parse(line));
        }
        return records;
    }

    // GoogleTest builds a new fixture for each test, so policies and audit records do not carry
    // over from one test to another. Servers started within one test share this home.
    testing::TemporaryHome home;
};

TEST_F(MCPStdioServerTest, JoinedAndSplitRequestsAreEachAnsweredOnceInOrder) {
    McpServerProcess server(home);
    server.send(R"({"jsonrpc":"2.0","id":1,"method":"ping"})"
                "\n"
                R"({"jsonrpc":"2.0","id":2,"method":"ping"})"
                "\n");
    // The third request arrives in three writes, cut once after a key and once inside the word
    // "ping", and ends in a carriage return and newline instead of a newline alone.
    server.send(R"({"jsonrpc":"2.0","id")");
    server.send(R"(:3,"method":"pi)");
    server.send("ng\"}\r\n");
    for (int id = 1; id <= 3; ++id) {
        // Whole objects are compared, so an additional field in the answer would fail too.
        EXPECT_EQ(server.response(),
                  (json{{"jsonrpc", "2.0"}, {"id", id}, {"result", json::object()}}));
    }
    std::vector<json> rest;
    EXPECT_EQ(server.finish(&rest), 0);
    // Anything left here would be a second answer to one of the three requests.
    EXPECT_TRUE(rest.empty());
}

TEST_F(MCPStdioServerTest, BlankLinesNotificationsAndUndecodableLinesGetNoAnswer) {
    McpServerProcess server(home);
    // Three blank lines: an empty one, one of spaces, and one of a tab and a carriage return.
    server.send("\n   \n\t\r\n");
    server.send(R"({"jsonrpc":"2.0","method":"notifications/initialized"})"
                "\n");
    // The id does not turn this into a request: the method's name makes it a notification.
    server.send(R"({"jsonrpc":"2.0","id":5,"method":"notifications/cancelled"})"
                "\n");
    // The byte 0xFF never occurs in UTF-8. Such a line is dropped in silence, whereas text that
    // can be decoded but is not JSON gets a parse error.
    server.send("{\"jsonrpc\":\"2.0\",\"id\":6,\"method\":\"ping\",\"x\":\"\xff\"}\n");
    // If any line above had been answered, that answer would be read here in place of the one with
    // id 7.
    EXPECT_EQ(server.nextAfterPing(7)["id"], 7);
    EXPECT_EQ(server.finish(), 0);
}

// A client matches answers to its requests by id, so the ids JSON-RPC allows come back exactly
// as sent, and any other value is refused as an invalid request rather than echoed.
TEST_F(MCPStdioServerTest, TextNumberAndNullIdsComeBackUnchangedAndOthersAreRefused) {
    McpServerProcess server(home);
    // Zero, the empty string and null are included because a careless check could take them for a
    // missing id.
    const std::vector<json> ids = {0, -1, 42, 1.5, "abc", "", nullptr};
    for (const auto& id : ids) {
        server.request({{"jsonrpc", "2.0"}, {"id", id}, {"method", "ping"}});
        const json answer = server.response();
        // Stops the test when the id is missing, since operator[] on a const object must not be
        // given an absent key.
        ASSERT_TRUE(answer.contains("id")) << id;
        EXPECT_EQ(answer["id"], id);
        EXPECT_EQ(answer["result"], json::object());
    }
    // A ping without an id is still answered, and the answer has no id field at all, unlike the
    // answer to a null id, which carries null.
    server.request({{"jsonrpc", "2.0"}, {"method", "ping"}});
    const json withoutId = server.response();
    EXPECT_FALSE(withoutId.contains("id"));
    EXPECT_EQ(withoutId["result"], json::object());

    const json invalid = {
        {"jsonrpc", "2.0"},
        {"id", nullptr},
        {"error",
         {{"code", -32600},
          {"message", "Invalid Request: the id must be a string, a number or null"}}}};
    // Four ids with three methods make twelve requests with the same answer, so the id is refused
    // whatever the method asks for.
    for (const auto& id : {json(true), json(false), json::array({1, "two"}), json{{"a", 1}}}) {
        for (const char* method : {"ping", "tools/call", "initialize"}) {
            server.request({{"jsonrpc", "2.0"},
                            {"id", id},
                            {"method", method},
                            {"params", {{"name", "check_policy"}}}});
            EXPECT_EQ(server.response(), invalid) << id << " " << method;
        }
    }
    // Notifications are never answered, whatever they carry.
    server.request(
        {{"jsonrpc", "2.0"}, {"id", {{"a", 1}}}, {"method", "notifications/initialized"}});
    EXPECT_EQ(server.nextAfterPing(9)["id"], 9);
    EXPECT_EQ(server.finish(), 0);
}

TEST_F(MCPStdioServerTest, MalformedRequestsAndUnknownMethodsGetTheirErrors) {
    McpServerProcess server(home);
    const json parseError = {{"jsonrpc", "2.0"},
                             {"id", nullptr},
                             {"error", {{"code", -32700}, {"message", "Parse error"}}}};
    // In turn: no JSON at all, an array, a bare string, an object without a method, and a method
    // that is not a string. The last two hold a readable id of 1, yet their error carries null
    // like the rest.
    for (const std::string line :
         {"not json", "[1,2]", "\"text\"", R"({"id":1})", R"({"id":1,"method":5})"}) {
        server.send(line + "\n");
        EXPECT_EQ(server.response(), parseError) << line;
    }
    // A well-formed request for an unknown method keeps its own id and gets a different code from
    // the malformed lines above.
    server.request({{"jsonrpc", "2.0"}, {"id", "u"}, {"method", "resources/list"}});
    EXPECT_EQ(server.response(),
              (json{{"jsonrpc", "2.0"},
                    {"id", "u"},
                    {"error", {{"code", -32601}, {"message", "Unknown method: resources/list"}}}}));
    EXPECT_EQ(server.finish(), 0);
}

// Values nested past what the server accepts, wherever they sit in the request, are refused as
// parse errors before anything copies them; the server goes on serving.
TEST_F(MCPStdioServerTest, DeeplyNestedRequestsAreRefusedAndServingGoesOn) {
    McpServerProcess server(home);
    // Builds arrays inside one another: a depth of 3 gives "[[[]]]".
    const auto nested = [](std::size_t depth) {
        return std::string(depth, '[') + std::string(depth, ']');
    };
    const json refused = {
        {"jsonrpc", "2.0"},
        {"id", nullptr},
        {"error", {{"code", -32700}, {"message", "Parse error: nested deeper than 512 levels"}}}};
    // The nesting sits in the id, then in the tool's arguments, then in the line itself. In the
    // second case the request, params and arguments objects add 3 levels to the 600. The third is
    // never closed, but is reported as too deep and not as a plain parse error.
    for (const std::string& line :
         {R"({"jsonrpc":"2.0","id":)" + nested(70000) + R"(,"method":"ping"})",
          R"({"jsonrpc":"2.0","id":1,"method":"tools/call","params":{"name":"check_policy",)"
          R"("arguments":{"a":)" +
              nested(600) + "}}}",
          std::string(100000, '{')}) {
        server.send(line + "\n");
        EXPECT_EQ(server.response(), refused);
    }
    // Nesting within the bound, brackets inside strings included, is served as usual.
    server.send(R"({"jsonrpc":"2.0","id":1,"method":"ping","params":{"n":)" + nested(500) +
                R"(},"x":"[[[[["})" + "\n");
    // The 500 arrays lie within the params object and the request object, which makes 502 levels,
    // below the bound of 512.
    EXPECT_EQ(server.response()["result"], json::object());
    EXPECT_EQ(server.finish(), 0);
}

TEST_F(MCPStdioServerTest, SeventeenMebibyteLineIsRefusedOnceAndReadingGoesOn) {
    McpServerProcess server(home);
    // One chunk is 1,048,576 bytes, so 17 of them make 17,825,792 bytes without a newline, above
    // the limit of 16,777,216.
    const std::string chunk(1 << 20, 'x');
    for (int i = 0; i < 17; ++i) {
        server.send(chunk);
    }
    // Ends the oversized line, so that the ping below starts on a line of its own.
    server.send("\n");
    EXPECT_EQ(
        server.response(),
        (json{{"jsonrpc", "2.0"},
              {"id", nullptr},
              {"error",
               {{"code", -32700}, {"message", "Parse error: Line exceeds 16777216 bytes"}}}}));
    EXPECT_EQ(server.nextAfterPing(8)["id"], 8);
    EXPECT_EQ(server.finish(), 0);

    // The line goes on for a whole mebibyte past the limit and arrives in many pieces, yet it must
    // be logged once and not once per piece.
    int warnings = 0;
    while (auto line = server.process().readStderrLine()) {
        if (line->find(
                "⚠️  stdin line exceeds 16777216 bytes without a newline — dropping it.") !=
            std::string::npos) {
            ++warnings;
        }
    }
    EXPECT_EQ(warnings, 1);
}

TEST_F(MCPStdioServerTest, InitializeAnswersWithTheServerAndToolsListHasFiftySevenTools) {
    McpServerProcess server(home);
    server.request({{"jsonrpc", "2.0"},
                    {"id", 1},
                    {"method", "initialize"},
                    {"params", {{"clientInfo", {{"name", "test-client"}}}}}});
    EXPECT_EQ(server.response()["result"],
              (json{{"protocolVersion", "2024-11-05"},
                    {"capabilities", {{"tools", json::object()}}},
                    {"serverInfo", {{"name", "OrvexProMCP"}, {"version", "1.0.0"}}}}));
    server.request({{"jsonrpc", "2.0"}, {"id", 2}, {"method", "tools/list"}});
    // The size is asserted before indexing, because an index past the end of a const array is
    // undefined. Index 56 is the last of the 57, so the two names pin both ends of the list.
    const json tools = server.response()["result"]["tools"];
    // No orvexd answers, so no Shortcuts command-line tool is known to be there.
    ASSERT_EQ(tools.size(), 57u);
    EXPECT_EQ(tools[0]["name"], "screenshot");
    EXPECT_EQ(tools[56]["name"], "orvex_save");
    EXPECT_EQ(server.finish(), 0);
}

TEST_F(MCPStdioServerTest, ToolsCallNeedsATokenOfSixteenCharacters) {
    struct Case {
        std::optional<std::string> token;
        bool accepted;
    };
    // The length counts characters, not bytes: é takes two bytes in UTF-8, so the shorter é token
    // has well over 16 bytes and is still refused. A missing token reaches the server as an empty
    // one.
    for (const auto& [token, accepted] :
         {Case{std::nullopt, false}, Case{"0123456789abcde", false}, Case{"0123456789abcdef", true},
          Case{"ééééééééééééééé", false}, Case{"éééééééééééééééé", true}}) {
        McpServerProcess server(home, token);
        server.request({{"jsonrpc", "2.0"}, {"id", 1}, {"method", "initialize"}});
        // The answer to initialize has to be read, or it would be taken below for the answer to
        // tools/call.
        server.response();
        server.request({{"jsonrpc", "2.0"},
                        {"id", 2},
                        {"method", "tools/call"},
                        {"params", {{"name", "check_policy"}}}});
        const json answer = server.response();
        EXPECT_EQ(answer["id"], 2);
        if (accepted) {
            EXPECT_TRUE(answer.contains("result")) << answer;
        } else {
            EXPECT_EQ(answer["error"],
                      (json{{"code", -32001},
                            {"message",
                             "Authentication required: set ORVEX_MCP_TOKEN (min 16 chars) in the "
                             "MCP client env"}}));
        }
        EXPECT_EQ(server.finish(), 0);
    }
}

TEST_F(MCPStdioServerTest, ToolsCallParamsAreChecked) {
    // Unknown names are "ask" by default; let this one through the policy to reach dispatch.
    writePolicy({{"tools", {{"foo", "always"}}}});
    McpServerProcess server(home);
    // Shared by three requests: params without a name, a name that is a number, and no params at
    // all.
    const json missingName = {
        {"jsonrpc", "2.0"},
        {"id", 1},
        {"error", {{"code", -32602}, {"message", "Invalid params: missing tool name"}}}};
    for (const json& params : {json{{"arguments", json::object()}}, json{{"name", 3}}}) {
        server.request(
            {{"jsonrpc", "2.0"}, {"id", 1}, {"method", "tools/call"}, {"params", params}});
        EXPECT_EQ(server.response(), missingName);
    }
    server.request({{"jsonrpc", "2.0"}, {"id", 1}, {"method", "tools/call"}});
    EXPECT_EQ(server.response(), missingName);

    // Arguments that are not an object are dropped and the tool runs without them.
    server.request({{"jsonrpc", "2.0"},
                    {"id", 2},
                    {"method", "tools/call"},
                    {"params", {{"name", "check_policy"}, {"arguments", "tool"}}}});
    const json answer = server.response();
    // The tool returns its JSON as text inside the content, so it has to be parsed a second time.
    const json info = json::parse(answer["result"]["content"][0]["text"].get<std::string>());
    EXPECT_TRUE(info.contains("levels"));

    server.request(
        {{"jsonrpc", "2.0"}, {"id", 3}, {"method", "tools/call"}, {"params", {{"name", "foo"}}}});
    // An unknown tool is reported within a result, flagged by isError, while an unknown method
    // gets a JSON-RPC error.
    EXPECT_EQ(
        server.response()["result"],
        (json{{"content", json::array({{{"type", "text"},
                                        {"text", "Error [UNKNOWN_TOOL]: Unknown tool: foo"}}})},
              {"isError", true},
              {"code", "UNKNOWN_TOOL"}}));
    EXPECT_EQ(server.finish(), 0);
}

TEST_F(MCPStdioServerTest, ToolCallsAreAuditedWithTheAgentInAnOwnerOnlyFile) {
    // The policy covers one allowed and one denied tool. type_text has no entry, so it needs an
    // approval that nobody can give here.
    writePolicy({{"tools", {{"click", "always"}, {"kill_app", "deny"}}}});
    // No X display, whatever desktop the suite runs under: the desktop tools fail alike.
    McpServerProcess server(home, kToken16, {{"DISPLAY", ""}});
    server.request({{"jsonrpc", "2.0"},
                    {"id", 1},
                    {"method", "initialize"},
                    {"params", {{"clientInfo", {{"name", "test-client"}}}}}});
    server.response();
    // Sends one tool call and returns just its result. A JSON-RPC error would leave that null, and
    // the checks on its code would then fail.
    const auto call = [&](int id, const std::string& name, const json& arguments) {
        server.request({{"jsonrpc", "2.0"},
                        {"id", id},
                        {"method", "tools/call"},
                        {"params", {{"name", name}, {"arguments", arguments}}}});
        return server.response()["result"];
    };
    // There is no X display here: click is allowed and audited, then fails honestly.
    EXPECT_EQ(call(2, "click", {{"y", 2}, {"x", 1}})["code"], "TOOL_FAILED");
    EXPECT_EQ(call(3, "kill_app", {{"pid", 1}})["code"], "POLICY_DENIED");
    EXPECT_EQ(call(4, "type_text", {{"text", "hi"}})["code"],
              "APPROVAL_UNAVAILABLE_APP_NOT_RUNNING");
    // Reading tools and set_agent_identity leave no record.
    EXPECT_EQ(call(5, "screenshot", json::object())["code"], "PERMISSION_MISSING");
    // The new name holds from this call on: the records before it keep "test-client", and the one
    // after it says "auditor".
    EXPECT_FALSE(call(6, "set_agent_identity", {{"name", "auditor"}}).contains("isError"));
    EXPECT_EQ(call(7, "orvex_run_shortcut", {{"name", "x"}})["code"],
              "APPROVAL_UNAVAILABLE_APP_NOT_RUNNING");
    EXPECT_EQ(server.finish(), 0);

    const auto records = auditRecords();
    // Six calls were made, and four of them leave a record.
    ASSERT_EQ(records.size(), 4u);
    // The decision is the policy's and not the tool's outcome, so click counts as allowed although
    // it failed. The arguments are recorded by name only: type_text leaves "text" and not the "hi"
    // it was given.
    const std::vector<std::tuple<std::string, std::string, std::string, json>> expected = {
        {"click", "allowed", "test-client", json::array({"x", "y"})},
        {"kill_app", "denied", "test-client", json::array({"pid"})},
        {"type_text", "denied", "test-client", json::array({"text"})},
        {"orvex_run_shortcut", "denied", "auditor", json::array({"name"})},
    };
    for (size_t i = 0; i < expected.size(); ++i) {
        const auto& [tool, decision, agent, args] = expected[i];
        EXPECT_EQ(records[i]["tool"], tool);
        EXPECT_EQ(records[i]["decision"], decision);
        EXPECT_EQ(records[i]["agent"], agent);
        EXPECT_EQ(records[i]["args"], args);
        // The process id and the time differ from run to run, so only the type of the one and the
        // length of the other are checked.
        EXPECT_TRUE(records[i]["pid"].is_number_integer());
        EXPECT_EQ(records[i]["ts"].get<std::string>().size(), 24u);
    }
    struct stat info {};
    ASSERT_EQ(::stat((supportFolder() / "mcp-audit.jsonl").c_str(), &info), 0);
    // The mask drops the file type and keeps the permission bits; 0600 lets the owner read and
    // write and gives others nothing.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST_F(MCPStdioServerTest, AgentNameFromTheEnvironmentOutranksTheClientName) {
    writePolicy({{"tools", {{"click", "always"}}}});
    // The server learns both names, this one from its environment and "test-client" from
    // initialize, so the record shows which one wins.
    McpServerProcess server(home, kToken16, {{"ORVEX_AGENT_NAME", "env-agent"}});
    server.request({{"jsonrpc", "2.0"},
                    {"id", 1},
                    {"method", "initialize"},
                    {"params", {{"clientInfo", {{"name", "test-client"}}}}}});
    server.response();
    server.request(
        {{"jsonrpc", "2.0"}, {"id", 2}, {"method", "tools/call"}, {"params", {{"name", "click"}}}});
    // Whether click worked does not matter here, only the record it leaves, so the answer is read
    // and dropped.
    server.response();
    EXPECT_EQ(server.finish(), 0);
    ASSERT_EQ(auditRecords().size(), 1u);
    EXPECT_EQ(auditRecords()[0]["agent"], "env-agent");
}

TEST_F(MCPStdioServerTest, ClosingInputFlushesQueuedAnswersAndExitsZero) {
    McpServerProcess server(home);
    std::string burst;
    for (int id = 0; id < 200; ++id) {
        burst += json{{"jsonrpc", "2.0"}, {"id", id}, {"method", "ping"}}.dump() + "\n";
    }
    // All 200 requests go out at once and no answer is read before finish() closes the input, so
    // the server must write out what it still owes before it exits.
    server.send(burst);
    std::vector<json> answers;
    EXPECT_EQ(server.finish(&answers), 0);
    ASSERT_EQ(answers.size(), 200u);
    for (int id = 0; id < 200; ++id) {
        // Answers come back in the order of the requests, so the position in the list equals the
        // id.
        EXPECT_EQ(answers[static_cast<size_t>(id)]["id"], id);
    }
}

TEST_F(MCPStdioServerTest, StandardErrorCarriesTimeStampedLogLines) {
    // Starting without a token brings out both token warnings, one at startup and one at
    // initialize.
    McpServerProcess server(home, std::nullopt);
    server.request({{"jsonrpc", "2.0"}, {"id", 1}, {"method", "initialize"}});
    server.response();
    server.request({{"jsonrpc", "2.0"},
                    {"id", 2},
                    {"method", "tools/call"},
                    {"params", {{"name", "click"}, {"arguments", {{"y", 1}, {"x", 2}}}}}});
    server.response();
    EXPECT_EQ(server.finish(), 0);

    std::vector<std::string> messages;
    while (auto line = server.process().readStderrLine()) {
        // A log line is a bracket, 12 characters of time, "] " at positions 13 and 14, and the
        // message from position 15. A shorter line would make substr() throw.
        ASSERT_GE(line->size(), 15u);
        EXPECT_EQ((*line)[0], '[');
        EXPECT_EQ(line->substr(13, 2), "] ") << *line;
        messages.push_back(line->substr(15));
    }
    // The byte counts are those of the compact answers without their newline: the initialize
    // result is 148 bytes and the missing-token error 142. Changing the text of either answer,
    // even the version number, changes its count here. Calls are logged with the names of their
    // arguments, not the values.
    const std::vector<std::string> expected = {
        "OrvexProMCP server v1.0.0 starting (reader thread + background tool executor)...",
        "⚠️  Set ORVEX_MCP_TOKEN (min 16 chars) in your MCP client env to enable tools/call.",
        "⚠️  The accessibility bus (AT-SPI) of an X11 session does not answer. Interface tools "
        "(read_screen, find_element, click_element, click_menu, dismiss_dialog) will fail.",
        "   Turn on the desktop's assistive technologies so that the AT-SPI accessibility bus "
        "runs (the at-spi2-core package; on GNOME: gsettings set org.gnome.desktop.interface "
        "toolkit-accessibility true), then log in again.",
        "← initialize",
        "⚠️  ORVEX_MCP_TOKEN not set or too short — tools/call will be rejected until "
        "configured.",
        "→ (148 bytes)",
        "← tools/call click(x, y)",
        "→ (142 bytes)",
        "stdin closed, shutting down.",
    };
    EXPECT_EQ(messages, expected);
}

// The lines of the requests of one read are written together, but before their answers: a
// server killed once the client has its answers has still logged every request.
TEST_F(MCPStdioServerTest, LogLinesOfARequestAreWrittenBeforeItsAnswer) {
    McpServerProcess server(home);
    // Both requests go out in a single write, so the server can get them in one read.
    server.send(R"({"jsonrpc":"2.0","id":1,"method":"ping"})"
                "\n"
                R"({"jsonrpc":"2.0","id":2,"method":"tools/call","params":{"name":)"
                R"("set_agent_identity","arguments":{"name":"log-order"}}})"
                "\n");
    EXPECT_EQ(server.response()["id"], 1);
    EXPECT_EQ(server.response()["id"], 2);
    // SIGKILL cannot be caught, so the server has no chance to write out log lines it still holds.
    // Both answers are read first, since the promise covers only requests already answered.
    server.process().sendSignal(SIGKILL);
    // wait() reports death by a signal as the negative signal number.
    EXPECT_EQ(server.process().wait(), -SIGKILL);

    std::vector<std::string> messages;
    while (auto line = server.process().readStderrLine()) {
        ASSERT_GE(line->size(), 15u);
        messages.push_back(line->substr(15));
    }
    const std::vector<std::string> expected = {
        "← ping",
        "→ (36 bytes)",
        "← tools/call set_agent_identity(name)",
        "👤 Agent identified as 'log-order'",
        "→ (205 bytes)",
    };
    // Startup messages come first, so only the last five lines are compared. The size is asserted
    // because stepping back further than the beginning of the vector is undefined.
    ASSERT_GE(messages.size(), expected.size());
    EXPECT_EQ(std::vector<std::string>(messages.end() - static_cast<long>(expected.size()),
                                       messages.end()),
              expected);
}

TEST_F(MCPStdioServerTest, OutsideTextCannotForgeLinesOfStandardError) {
    McpServerProcess server(home, std::nullopt);
    // If the newline in this name were logged as it is, the rest would stand as a line of its own
    // with a believable time stamp.
    server.request({{"jsonrpc", "2.0"},
                    {"id", 1},
                    {"method", "initialize"},
                    {"params", {{"clientInfo", {{"name", "agent\n[00:00:00.000] forged"}}}}}});
    server.response();
    // This call is refused for want of a token, but its tool name is logged all the same, so the
    // name has to be escaped there too.
    server.request({{"jsonrpc", "2.0"},
                    {"id", 2},
                    {"method", "tools/call"},
                    {"params", {{"name", "click\r\n[00:00:00.000] ✅ forged"}}}});
    server.response();
    EXPECT_EQ(server.finish(), 0);

    bool sawEscaped = false;
    while (auto line = server.process().readStderrLine()) {
        // Every line is one of the server's own, with its own stamp.
        EXPECT_FALSE(line->starts_with("[00:00:00.000]")) << *line;
        EXPECT_EQ(line->find('\r'), std::string::npos) << *line;
        // The carriage return and newline must show up as the visible text \x0D\x0A, which keeps
        // the whole name on one line. Finding it also proves that the name was logged at all,
        // without which the checks above would prove little.
        sawEscaped =
            sawEscaped || line->find("click\\x0D\\x0A[00:00:00.000] ✅ forged") != std::string::npos;
    }
    EXPECT_TRUE(sawEscaped);
}

}  // namespace
}  // namespace orvex
