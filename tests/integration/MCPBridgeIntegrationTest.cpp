#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>
#include <vector>

#include "support/PipedProcess.h"
#include "support/TemporaryHome.h"

namespace orvex {
namespace {

using nlohmann::json;
using testing::PipedProcess;
using testing::TemporaryHome;

std::map<std::string, std::string> environmentFor(const TemporaryHome& home) {
    return {{"HOME", home.root().string()},
            {"XDG_DATA_HOME", (home / "data").string()},
            {"XDG_STATE_HOME", (home / "state").string()},
            {"XDG_CONFIG_HOME", (home / "config").string()},
            {"ORVEX_MCP_TOKEN", "0123456789abcdef"},
            {"ORVEX_AGENT_NAME", "bridge-test"}};
}

// A raw connection to a socket, for what the MCP server never does (holding a connection open,
// connecting as another user).
int connectTo(const std::filesystem::path& path) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof(address.sun_path) - 1);
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0) {
        ::close(fd);
        return -1;
    }
    // A safety limit only: every answer the tests wait for comes at once.
    timeval limit{30, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof(limit));
    return fd;
}

std::string readAll(int fd) {
    std::string bytes;
    char chunk[4096];
    for (ssize_t count; (count = ::read(fd, chunk, sizeof(chunk))) > 0;) {
        bytes.append(chunk, static_cast<std::size_t>(count));
    }
    return bytes;
}

class MCPBridgeIntegrationTest : public ::testing::Test {
  protected:
    std::filesystem::path support() const { return home / "data" / "OrvexPro"; }
    std::filesystem::path bridgeSocket() const { return support() / "mcp-bridge.sock"; }

    void writePolicy(const json& policy) {
        std::filesystem::create_directories(support());
        std::ofstream(support() / "mcp-policy.json") << policy.dump();
    }

    // orvexd on the simulated desktop, once its bridge listens.
    void startDaemon(std::vector<std::string> arguments = {}) {
        arguments.insert(arguments.begin(), {"--platform", "fake"});
        daemon.emplace(ORVEXD_PATH, arguments, environmentFor(home));
        ASSERT_TRUE(daemon->waitForStderrContaining("[MCPBridge] Shortcut bridge listening at " +
                                                    bridgeSocket().string()));
    }

    void startServer() {
        server.emplace(ORVEX_BINARY, std::vector<std::string>{"mcp"}, environmentFor(home),
                       /*captureStderr=*/false);
    }

    // One tools/call through `orvex mcp`: the result object.
    json call(const std::string& tool, const json& arguments = json::object()) {
        const int id = ++nextId;
        server->writeToStdin(json{{"jsonrpc", "2.0"},
                                  {"id", id},
                                  {"method", "tools/call"},
                                  {"params", {{"name", tool}, {"arguments", arguments}}}}
                                 .dump() +
                             "\n");
        const auto line = server->readStdoutLine();
        if (!line) {
            ADD_FAILURE() << "no answer to " << tool;
            return json();
        }
        const json response = json::parse(*line);
        EXPECT_EQ(response["id"], id);
        return response["result"];
    }
    // The names tools/list gives through `orvex mcp`.
    std::vector<std::string> listedTools() {
        const int id = ++nextId;
        server->writeToStdin(json{{"jsonrpc", "2.0"}, {"id", id}, {"method", "tools/list"}}.dump() +
                             "\n");
        std::vector<std::string> names;
        if (const auto line = server->readStdoutLine()) {
            const json response = json::parse(*line);
            for (const json& tool : response["result"]["tools"]) {
                names.push_back(tool["name"]);
            }
        }
        return names;
    }
    // The JSON text of a successful result.
    json callForValue(const std::string& tool, const json& arguments = json::object()) {
        const json result = call(tool, arguments);
        EXPECT_FALSE(result.value("isError", false)) << tool << ": " << result.dump();
        return json::parse(result["content"][0]["text"].get<std::string>());
    }

    void stopDaemon() {
        daemon->sendSignal(SIGTERM);
        EXPECT_EQ(daemon->wait(), 0);
    }

    json savedDocument() const {
        std::ifstream stream(home / "data" / "Orvex2" / "DataStore.json");
        return json::parse(stream);
    }

    TemporaryHome home;
    std::optional<PipedProcess> daemon;
    std::optional<PipedProcess> server;
    int nextId = 0;
};

TEST_F(MCPBridgeIntegrationTest, AgentCreatesAShortcutWithAnActionAndAHotkeyAndFindsThemSaved) {
    writePolicy({{"globalLevel", "permissive"}, {"tools", json::object()}});
    startDaemon();
    startServer();

    EXPECT_EQ(callForValue("orvex_list_shortcuts")["count"], 0);
    const json shortcut =
        callForValue("orvex_create_shortcut", {{"name", "Greet"}, {"creatorNote", "says hello"}});
    EXPECT_EQ(shortcut["saved"], true);
    const json action = callForValue(
        "orvex_create_action",
        {{"name", "Call"}, {"pluginClass", "CommandShortcut"}, {"data", {{"command", "true"}}}});
    EXPECT_EQ(action["pluginClass"], "CommandShortcut");
    callForValue("orvex_add_action_to_shortcut",
                 {{"shortcutId", shortcut["id"]}, {"actionId", action["id"]}});
    const json trigger = callForValue(
        "orvex_create_hotkey_trigger",
        {{"shortcutId", shortcut["id"]}, {"keycode", 40}, {"command", true}, {"option", true}});
    EXPECT_EQ(trigger["hotkey"], "Alt+Super+K");

    const json listed = callForValue("orvex_list_shortcuts");
    ASSERT_EQ(listed["count"], 1);
    EXPECT_EQ(listed["shortcuts"][0]["name"], "Greet");
    EXPECT_EQ(listed["shortcuts"][0]["actionCount"], 1);
    EXPECT_EQ(listed["shortcuts"][0]["triggerDescriptions"], json::array({"Alt+Super+K"}));
    const json status = callForValue("orvex_engine_status");
    EXPECT_EQ(status["running"], true);
    EXPECT_EQ(status["shortcuts"], 1);
    EXPECT_EQ(status["actions"], 1);

    // Saved by the tools themselves, before the daemon's own save at exit.
    const json document = savedDocument();
    ASSERT_EQ(document["shortcuts"].size(), 1u);
    EXPECT_EQ(document["shortcuts"][0]["name"], "Greet");
    ASSERT_EQ(document["actions"].size(), 1u);
    EXPECT_EQ(document["launchers"].size(), 1u);

    const json missing = call("orvex_describe_shortcut", {{"name", "nothing like it"}});
    EXPECT_EQ(missing["code"], "NOT_FOUND");
    EXPECT_EQ(missing["content"][0]["text"],
              "Error [NOT_FOUND]: 'orvex_describe_shortcut' failed: Shortcut not found");
    stopDaemon();
}

TEST_F(MCPBridgeIntegrationTest, RunningAShortcutWaitsForItsOutcome) {
    writePolicy({{"globalLevel", "permissive"}, {"tools", json::object()}});
    startDaemon();
    startServer();
    // A shell step without its command fails at once, which the run reports.
    const json shortcut = callForValue("orvex_create_shortcut", {{"name", "Failing step"}});
    const json action = callForValue("orvex_create_action",
                                     {{"name", "Shell"}, {"pluginClass", "CommandShortcut"}});
    callForValue("orvex_add_action_to_shortcut",
                 {{"shortcutId", shortcut["id"]}, {"actionId", action["id"]}});

    // The run failed, and so does the call, with the run's record as its text.
    const json failed = call("orvex_run_shortcut", {{"name", "failing"}});
    EXPECT_EQ(failed.value("isError", false), true) << failed.dump();
    EXPECT_EQ(failed["code"], "SHORTCUT_FAILED");
    const json waited = json::parse(failed["content"][0]["text"].get<std::string>());
    EXPECT_EQ(waited["status"], "failed");
    EXPECT_EQ(waited["shortcut"], "Failing step");
    EXPECT_EQ(waited["outputTruncated"], false);
    EXPECT_NE(
        waited["errorMessage"].get<std::string>().find("The parameter \"command\" is missing"),
        std::string::npos);

    const json started =
        callForValue("orvex_run_shortcut", {{"id", shortcut["id"]}, {"waitForCompletion", false}});
    EXPECT_EQ(started["status"], "running");
    ASSERT_TRUE(started["executionId"].is_string());
    stopDaemon();
}

// The tools that run a Shortcuts command-line tool are offered only where orvexd has one: this
// system has none of its own. Called all the same, they say why they cannot run.
TEST_F(MCPBridgeIntegrationTest, SystemShortcutsToolIsAbsentAndSaysSo) {
    writePolicy({{"globalLevel", "permissive"}, {"tools", json::object()}});
    const auto script = home / "shortcuts";
    std::ofstream(script) << "#!/bin/sh\nprintf 'Morning\\nEvening\\n'\n";
    std::filesystem::permissions(script, std::filesystem::perms::owner_all);
    startDaemon({"--shortcuts-command", script.string()});
    startServer();
    auto tools = listedTools();
    EXPECT_EQ(tools.size(), 60u);
    EXPECT_EQ(tools.back(), "shortcuts_view");
    EXPECT_EQ(callForValue("shortcuts_list"), (json{{"shortcuts", {"Morning", "Evening"}}}));
    server->closeStdin();
    server->wait();
    stopDaemon();

    startDaemon({"--shortcuts-command", (home / "no-such-tool").string()});
    startServer();
    tools = listedTools();
    EXPECT_EQ(tools.size(), 57u);
    EXPECT_EQ(std::count_if(tools.begin(), tools.end(),
                            [](const std::string& name) { return name.starts_with("shortcuts_"); }),
              0);
    const json listed = call("shortcuts_list");
    EXPECT_EQ(listed["code"], "TOOL_FAILED");
    EXPECT_EQ(listed["content"][0]["text"],
              "Error [TOOL_FAILED]: 'shortcuts_list' failed: Failed to list shortcuts: the "
              "Shortcuts command-line tool is not available at " +
                  (home / "no-such-tool").string());
    const json run = call("shortcuts_run", {{"name", "Morning"}});
    EXPECT_NE(
        run["content"][0]["text"].get<std::string>().find("Failed to run shortcut 'Morning': "),
        std::string::npos);
    EXPECT_EQ(call("shortcuts_view")["code"], "INVALID_ARGS");
    stopDaemon();
}

TEST_F(MCPBridgeIntegrationTest, ApprovalIsAskedThroughTheDesktopsAlerts) {
    // Allow Once; Always Allow and its confirmation; then Deny.
    startDaemon({"--answer-alerts", "0,1,0,2"});
    ASSERT_TRUE(daemon->waitForStderrContaining("[MCPApproval] Approval broker listening at " +
                                                (support() / "mcp-approval.sock").string()));
    startServer();

    EXPECT_EQ(callForValue("orvex_create_shortcut", {{"name", "Once"}})["saved"], true);
    EXPECT_FALSE(std::filesystem::exists(support() / "mcp-policy.json"));

    EXPECT_EQ(callForValue("orvex_create_shortcut", {{"name", "Always"}})["saved"], true);
    EXPECT_TRUE(daemon->waitForStderrContaining("Policy file changed (oxMCPPolicyDidChange)"));
    std::ifstream stream(support() / "mcp-policy.json");
    const json policy = json::parse(stream);
    EXPECT_EQ(policy["tools"], (json{{"orvex_create_shortcut", "always"}}));
    EXPECT_EQ(std::filesystem::status(support() / "mcp-policy.json").permissions(),
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);

    // Allowed from now on without a dialog, so the next answer goes to the next question.
    EXPECT_EQ(callForValue("orvex_create_shortcut", {{"name", "Silent"}})["saved"], true);
    const json denied = call("orvex_create_action", {{"name", "X"}, {"pluginClass", "Y"}});
    // The question says what the call would do, with its values.
    EXPECT_TRUE(daemon->waitForStderrContaining(
        "Waiting for the user to allow “orvex_create_action”: Adds the action “X” of the kind “Y” "
        "to your document."));
    EXPECT_EQ(denied["code"], "DENIED_BY_USER");
    EXPECT_EQ(denied["content"][0]["text"],
              "Error [DENIED_BY_USER]: Policy denied 'orvex_create_action': denied by user");

    EXPECT_EQ(callForValue("orvex_list_shortcuts")["count"], 3);
    const json broker = callForValue("check_policy")["approval_broker"];
    EXPECT_EQ(broker["code"], "OK");
    stopDaemon();
}

// Connections that send nothing (status probes, stalled clients) hold no request slot: a request
// behind eight of them is answered at once, under its own id.
TEST_F(MCPBridgeIntegrationTest, SilentConnectionsDoNotMakeTheBridgeBusy) {
    startDaemon();
    std::vector<int> held;
    for (int i = 0; i < 8; ++i) {
        held.push_back(connectTo(bridgeSocket()));
        ASSERT_GE(held.back(), 0);
    }
    const int asking = connectTo(bridgeSocket());
    ASSERT_GE(asking, 0);
    const std::string request = R"({"id":"q1","tool":"orvex_engine_status","arguments":{}})"
                                "\n";
    ASSERT_EQ(::write(asking, request.data(), request.size()),
              static_cast<ssize_t>(request.size()));
    ::shutdown(asking, SHUT_WR);
    const json answer = json::parse(readAll(asking));
    EXPECT_EQ(answer["id"], "q1");
    EXPECT_TRUE(answer.contains("result")) << answer.dump();
    ::close(asking);
    for (int fd : held) {
        ::close(fd);
    }
    stopDaemon();
}

// An agent firing its calls in parallel, as clients do: every one of them is answered with its
// result, round after round, never "busy" or a lost connection.
TEST_F(MCPBridgeIntegrationTest, ParallelCallsOfOneClientAllSucceed) {
    startDaemon();
    startServer();
    for (const int width : {4, 8}) {
        for (int round = 0; round < 10; ++round) {
            std::string batch;
            for (int i = 0; i < width; ++i) {
                batch += json{{"jsonrpc", "2.0"},
                              {"id", ++nextId},
                              {"method", "tools/call"},
                              {"params", {{"name", "orvex_engine_status"}}}}
                             .dump() +
                         "\n";
            }
            server->writeToStdin(batch);
            for (int i = 0; i < width; ++i) {
                const auto line = server->readStdoutLine();
                ASSERT_TRUE(line) << "width " << width << ", round " << round;
                const json response = json::parse(*line);
                EXPECT_FALSE(response["result"].value("isError", false)) << response.dump();
            }
        }
    }
    stopDaemon();
}

TEST_F(MCPBridgeIntegrationTest, DaemonKilledLeavesAStaleSocketThatToolsReport) {
    startDaemon();
    daemon->sendSignal(SIGKILL);
    daemon->wait();
    ASSERT_TRUE(std::filesystem::exists(bridgeSocket()));

    startServer();
    const json policy = callForValue("check_policy");
    EXPECT_EQ(
        policy["shortcut_bridge"],
        (json{{"reachable", false},
              {"status", "Orvex Pro crashed or was force-stopped (stale shortcut bridge socket)"},
              {"code", "ORVEX_BRIDGE_STALE_SOCKET"}}));
    EXPECT_EQ(call("orvex_engine_status")["code"], "ORVEX_BRIDGE_STALE_SOCKET");
}

TEST_F(MCPBridgeIntegrationTest, ConnectionFromAnotherUserIsClosedUnanswered) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "switching to another user needs root";
    }
    startDaemon();
    // The approval broker tightens the shared support folder again when it starts, so loosen it
    // only after both services are up.
    ASSERT_TRUE(daemon->waitForStderrContaining("[MCPApproval] Approval broker listening at "));
    // Loosened on purpose, so that only the peer check stands between the other user and the
    // engine.
    for (const auto& path : {home.root(), home / "data", support()}) {
        ::chmod(path.c_str(), 0755);
    }
    ::chmod(bridgeSocket().c_str(), 0666);

    const pid_t child = ::fork();
    if (child == 0) {
        if (::setgid(65534) != 0 || ::setuid(65534) != 0) {
            ::_exit(2);
        }
        const int fd = connectTo(bridgeSocket());
        if (fd < 0) {
            ::_exit(3);
        }
        const char request[] = "{\"id\":\"x\",\"tool\":\"orvex_engine_status\"}\n";
        [[maybe_unused]] auto written = ::write(fd, request, sizeof(request) - 1);
        char byte;
        ::_exit(::read(fd, &byte, 1) > 0 ? 4 : 0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "2: no switch, 3: no connection, 4: got an answer";
    EXPECT_TRUE(daemon->waitForStderrContaining(
        "[MCPBridge] Rejected bridge connection from another user"));
    stopDaemon();
}

// One field of the wrong type makes the whole document undecodable; the daemon must neither take
// it for absent nor let the first edit write over it: its bytes are kept under a name that says
// so, the user is told, and the edit starts a new file beside it.
TEST_F(MCPBridgeIntegrationTest, UndecodableDocumentSurvivesABridgeEdit) {
    writePolicy({{"globalLevel", "permissive"}, {"tools", json::object()}});
    const auto folder = home / "data" / "Orvex2";
    json document = {{"shortcuts", json::array()}, {"nextIDs", {{"shortcuts", 501}}}};
    for (int id = 1; id <= 500; ++id) {
        document["shortcuts"].push_back({{"id", id}, {"name", "S" + std::to_string(id)}});
    }
    document["actions"] = json::array({{{"id", "7"}, {"name", "Wrong type"}}});
    const std::string text = document.dump(2);
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "DataStore.json") << text;

    // The reason is logged as the document is read, before the bridge listens; the user is told
    // in the activity log once the daemon runs.
    daemon.emplace(ORVEXD_PATH, std::vector<std::string>{"--platform", "fake"},
                   environmentFor(home));
    ASSERT_TRUE(daemon->waitForStderrContaining((folder / "DataStore.json").string() +
                                                " does not decode ("));
    ASSERT_TRUE(daemon->waitForStderrContaining("[MCPBridge] Shortcut bridge listening"));
    ASSERT_TRUE(daemon->waitForStderrContaining("[Activity] Engine: " +
                                                (folder / "DataStore.json").string()));
    startServer();
    EXPECT_EQ(callForValue("orvex_create_shortcut", {{"name", "New"}})["saved"], true);
    stopDaemon();

    std::vector<std::filesystem::path> kept;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        if (entry.path().filename().string().starts_with("DataStore.undecodable-")) {
            kept.push_back(entry.path());
        }
    }
    ASSERT_EQ(kept.size(), 1u);
    std::ifstream stream(kept[0]);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(stream), {}), text);
    EXPECT_EQ(savedDocument()["shortcuts"].size(), 1u);
}

}  // namespace
}  // namespace orvex
