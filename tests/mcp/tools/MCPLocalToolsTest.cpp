/*
 * Checks which tools are offered depending on the desktop services that exist, and when a desktop
 * is connected that was not there at the start. Most tests build a server around a chosen set of
 * services and dispatch each tool with empty arguments: a complaint about the arguments is fine,
 * while "not available on this system" means that the tool was not offered. The last test skips
 * the server and looks straight into the registry after taking away one service at a time. Two
 * name lists separate the tools that need a desktop from those that do not.
 */
#include <functional>
#include <map>

#include "mcp/server/MCPServer.h"
#include "mcp/server/MCPToolNames.h"
#include "mcp/server/MCPToolRegistry.h"
#include "mcp/server/tools/MCPLocalTools.h"
#include "mcp/tools/FakeDesktopToolTest.h"
#include "mcp/tools/ToolTestSupport.h"
#include "support/TemporaryHome.h"

namespace orvex::mcp {
namespace {

using nlohmann::json;
using testing::failureOf;

// Tools that stand on at least one desktop service. A new tool of this kind belongs here and in
// the `expected` table of the last test.
const std::vector<std::string> kPlatformTools = {
    "open_url", "launch_app", "list_app_instances", "kill_app", "speak", "stop_speaking",
    "list_voices", "listen", "list_input_devices", "query_log",
    // The input, clipboard and capture tools.
    "click", "mouse_move", "mouse_drag", "mouse_scroll", "type_text", "press_key", "get_clipboard",
    "set_clipboard", "screenshot", "compare_screenshots",
    // The interface tools.
    "read_screen", "find_element", "click_element", "click_menu", "get_windows", "move_window",
    "tile_window", "focus_window", "activate_app", "list_apps", "get_frontmost_blocker",
    "dismiss_dialog", "wait_until"};
// Tools that have to stay available even when no desktop service exists.
const std::vector<std::string> kOwnTools = {"run_shell",          "shell_session",
                                            "send_agent_message", "read_agent_messages",
                                            "check_permissions",  "request_permission"};

class MCPLocalToolsTest : public testing::FakeDesktopToolTest {
  protected:
    orvex::testing::TemporaryHome home;

    // Builds the tools from `services` as given. With `connectServices` the desktop may come
    // later, when a tool first needs it; without it a missing service stays missing. Each call
    // replaces the `tools` member, while an earlier server's callback keeps its own pointer to the
    // set it was built with.
    std::shared_ptr<MCPServer> serverWith(
        MCPLocalToolServices services,
        std::function<MCPLocalToolServices()> connectServices = nullptr) {
        MCPLocalToolOptions options;
        options.connectServices = std::move(connectServices);
        options.clock = &clock;
        options.supportFolder = home / "OrvexPro";
        options.shell = "/bin/sh";
        options.services = std::move(services);
        tools = std::make_shared<MCPLocalTools>(std::move(options));
        MCPServerEnvironment environment;
        environment.clock = &clock;
        environment.supportFolder = home / "OrvexPro";
        environment.registerTools = [tools = tools](MCPToolRegistry& registry) {
            tools->registerInto(registry);
        };
        return MCPServer::create(environment, -1);
    }
    std::shared_ptr<MCPLocalTools> tools;
};

TEST_F(MCPLocalToolsTest, EveryToolOfTheseFamiliesRunsOnADesktopWithItsServices) {
    const auto server = serverWith(MCPLocalToolServices::from(platform));
    // Goes over pointers, since an initializer list of the vectors themselves would copy them.
    for (const auto* names : {&kPlatformTools, &kOwnTools}) {
        for (const std::string& name : *names) {
            // Catches a misspelt or renamed entry in the lists above, whose answer would otherwise
            // say nothing about availability.
            ASSERT_TRUE(MCPToolNames::isLocal(name)) << name;
            // Empty arguments reach the tool, which answers for itself: never "not available".
            const json result = server->dispatch(name, json::object());
            EXPECT_EQ(MCPToolResult::firstText(result).find("not available on this system"),
                      std::string::npos)
                << name;
        }
    }
    // A shell has to evaluate the arithmetic for 42 to come out, so this shows a tool doing its
    // work and not merely being registered.
    EXPECT_EQ(failureOf(server->dispatch("run_shell", {{"command", "echo $((6*7))"}})),
              "(success) {\n  \"exit_code\": 0,\n  \"stderr\": \"\",\n  \"stdout\": \"42\\n\"\n}");
}

TEST_F(MCPLocalToolsTest, WithoutAPlatformOnlyTheDesktopToolsAreUnavailable) {
    // Empty services and no way to connect: this desktop stays absent for the whole test.
    const auto server = serverWith({});
    for (const std::string& name : kPlatformTools) {
        // Compares the complete message, whereas the other checks search for a part of it.
        EXPECT_EQ(failureOf(server->dispatch(name, json::object())),
                  "TOOL_FAILED: Tool '" + name + "' is not available on this system yet");
    }
    for (const std::string& name : kOwnTools) {
        EXPECT_EQ(MCPToolResult::firstText(server->dispatch(name, json::object()))
                      .find("not available on this system"),
                  std::string::npos)
            << name;
    }
}

TEST_F(MCPLocalToolsTest, ADesktopConnectedOnFirstUseIsConnectedOnceByTheFirstToolThatNeedsIt) {
    int connections = 0;
    // Counts how often the desktop is asked for; the counter is captured by reference and must
    // outlive the calls below.
    const auto server = serverWith({}, [&] {
        ++connections;
        return MCPLocalToolServices::from(platform);
    });
    // None of these six stands on a desktop service. What they answer does not matter here, only
    // that asking them opens no connection.
    for (const char* name : {"run_shell", "shell_session", "send_agent_message",
                             "read_agent_messages", "set_agent_identity", "check_policy"}) {
        server->dispatch(name, json::object());
    }
    EXPECT_EQ(connections, 0);
    // From then on every tool answers as it does on a desktop connected at start.
    for (const auto* names : {&kPlatformTools, &kOwnTools}) {
        for (const std::string& name : *names) {
            const json result = server->dispatch(name, json::object());
            EXPECT_EQ(MCPToolResult::firstText(result).find("not available on this system"),
                      std::string::npos)
                << name;
        }
    }
    // Dozens of calls later the count is still 1, so the services from the first connection are
    // kept and shared by all tools.
    EXPECT_EQ(connections, 1);
}

TEST_F(MCPLocalToolsTest, ADesktopThatCannotConnectFailsThatCallWithTheReasonAndIsAskedAgain) {
    int attempts = 0;
    const auto server = serverWith({}, [&] {
        // Only the first attempt fails, like a display that is not up yet.
        if (++attempts == 1) {
            throw std::runtime_error("the linux desktop cannot start: no X display");
        }
        return MCPLocalToolServices::from(platform);
    });
    // The exception does not escape the dispatch: its text becomes the reason in this call's
    // failure.
    EXPECT_EQ(failureOf(server->dispatch("get_clipboard", json::object())),
              "TOOL_FAILED: 'get_clipboard' failed: the linux desktop cannot start: no X display");
    // Gives the second call something to read, so its success shows that it reached the real
    // desktop services.
    desktop->writePasteboard("copied");
    EXPECT_EQ(failureOf(server->dispatch("get_clipboard", json::object())), "(success) copied");
    // A failed connection is not remembered, so the next call tries again without a restart of the
    // server.
    EXPECT_EQ(attempts, 2);
}

TEST_F(MCPLocalToolsTest, EachToolIsOfferedOnlyWhereEveryServiceItStandsOnIsThere) {
    using Services = MCPLocalToolServices;
    // Which tools say they are not available when the desktop lacks one service.
    const std::vector<std::pair<std::string, std::function<void(Services&)>>> cases = {
        {"workspace", [](Services& s) { s.workspace = nullptr; }},
        {"speechSynthesizer", [](Services& s) { s.speechSynthesizer = nullptr; }},
        {"speechRecognizer", [](Services& s) { s.speechRecognizer = nullptr; }},
        {"logStore", [](Services& s) { s.logStore = nullptr; }},
        {"accessibility", [](Services& s) { s.accessibility = nullptr; }},
        {"screenCapture", [](Services& s) { s.screenCapture = nullptr; }},
        {"inputSynthesizer", [](Services& s) { s.inputSynthesizer = nullptr; }},
        {"pasteboard", [](Services& s) { s.pasteboard = nullptr; }},
        {"windowServer", [](Services& s) { s.windowServer = nullptr; }},
    };
    // The tools expected to be missing without each service. A tool that needs several appears
    // under each of them: wait_until is listed for workspace, accessibility and windowServer. The
    // lists are compared as vectors, so their order must follow MCPToolNames::localTools().
    const std::map<std::string, std::vector<std::string>> expected = {
        {"workspace",
         {"read_screen", "find_element", "click_element", "get_windows", "move_window",
          "tile_window", "focus_window", "activate_app", "list_apps", "launch_app",
          "list_app_instances", "kill_app", "get_frontmost_blocker", "dismiss_dialog", "open_url",
          "click_menu", "wait_until"}},
        {"speechSynthesizer", {"speak", "stop_speaking", "list_voices"}},
        {"speechRecognizer", {"listen", "list_input_devices"}},
        {"logStore", {"query_log"}},
        {"accessibility",
         {"read_screen", "find_element", "click_element", "get_frontmost_blocker", "dismiss_dialog",
          "click_menu", "wait_until"}},
        {"screenCapture", {"screenshot", "compare_screenshots"}},
        {"inputSynthesizer",
         {"click", "type_text", "press_key", "mouse_move", "mouse_drag", "mouse_scroll"}},
        {"pasteboard", {"type_text", "press_key", "get_clipboard", "set_clipboard"}},
        {"windowServer",
         {"get_windows", "move_window", "tile_window", "focus_window", "activate_app", "list_apps",
          "get_frontmost_blocker", "dismiss_dialog", "wait_until"}},
    };
    for (const auto& [service, drop] : cases) {
        MCPLocalToolOptions options;
        options.clock = &clock;
        options.supportFolder = home / "OrvexPro";
        // Starts from the full set each time, so exactly one service is missing in a case.
        options.services = MCPLocalToolServices::from(platform);
        drop(options.services);
        // Local to the loop and hides the fixture's member of the same name; no server is involved
        // here.
        MCPLocalTools tools(std::move(options));
        MCPToolRegistry registry;
        tools.registerInto(registry);
        std::vector<std::string> unavailable;
        // Whatever local name the registry does not know after registration counts as unavailable.
        // Without logStore, for example, that leaves query_log and the four names removed below.
        for (const std::string& name : MCPToolNames::localTools()) {
            if (!registry.find(name)) {
                unavailable.push_back(name);
            }
        }
        // The server answers these four itself, from its own state.
        std::erase_if(unavailable, [](const std::string& name) {
            return name == "check_policy" || name == "boost_rate_limit" ||
                   name == "set_agent_identity" || name == "perform_actions";
        });
        // at() throws for a service without an entry in `expected`, so a case added above cannot
        // pass by being compared with an empty list.
        EXPECT_EQ(unavailable, expected.at(service)) << service;
    }
}

}  // namespace
}  // namespace orvex::mcp
