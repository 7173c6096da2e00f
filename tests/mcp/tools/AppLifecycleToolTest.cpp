/*
 * Exercises launching, listing and killing applications by calling the tool object directly, with
 * no MCP server in between, on a simulated desktop. The tool learns a process's owner and run
 * state from two maps in the fixture, so a test can make a simulated pid stopped or foreign
 * without any real process behind it. Results are read from the tool's JSON answer, and kills also
 * from the termination requests in the desktop's journal. A kill is first a request: the loop has
 * to run before a test may expect the application to be gone.
 */
#include <unistd.h>

#include "mcp/server/tools/AppLifecycleTool.h"
#include "mcp/tools/FakeDesktopToolTest.h"
#include "mcp/tools/ToolTestSupport.h"

namespace orvex::mcp {
namespace {

using nlohmann::json;
using testing::failureOf;
using testing::resultJson;

class AppLifecycleToolTest : public testing::FakeDesktopToolTest {
  protected:
    // Every process of the simulated desktop belongs to this user and runs, except where a
    // test says otherwise.
    std::map<pid_t, uid_t> owners;
    std::map<pid_t, char> states;
    // The lambdas hold `this` and search the maps at the moment of the call, so a test can fill in
    // a pid after the tool has been built, which it must, since pids are known only after a
    // launch. The pause function advances the manual clock, so no real time is spent.
    AppLifecycleTool tool{
        platform.workspace, clock, [this](Duration by) { driver.advance(by); },
        AppProcessInspector{[this](pid_t pid) -> std::optional<uid_t> {
                                const auto found = owners.find(pid);
                                // A pid without an entry counts as owned by the user running the
                                // test; only pids that a test enters can look foreign.
                                return found == owners.end() ? ::getuid() : found->second;
                            },
                            [this](pid_t pid) -> std::optional<char> {
                                const auto found = states.find(pid);
                                // 'S' is the Linux state letter for a sleeping process, the usual
                                // state of an application waiting for events.
                                return found == states.end() ? std::optional<char>('S')
                                                             : found->second;
                            }}};

    void SetUp() override {
        // Installing does not start the application; it only gives launch() something to find by
        // bundle id.
        desktop->installApplication({"Text Editor", "org.example.Editor", "/usr/bin/editor"});
    }
};

TEST_F(AppLifecycleToolTest, LaunchListAndKillTheTestApplication) {
    const json launched = resultJson(tool.launch({{"bundle_id", "org.example.Editor"}}));
    const int pid = launched["pid"];
    EXPECT_EQ(launched["name"], "Text Editor");

    // 'T' is the Linux letter for a stopped process; the listing below has to translate it to
    // "stopped".
    states[pid] = 'T';
    // The name filter accepts a part of the name in another case: "editor" finds "Text Editor".
    const json listed = resultJson(tool.listInstances({{"name", "editor"}}));
    ASSERT_EQ(listed["count"], 1);
    EXPECT_EQ(listed["instances"][0]["pid"], pid);
    EXPECT_EQ(listed["instances"][0]["active"], true);
    EXPECT_EQ(listed["instances"][0]["process_state"], "stopped");
    // An ordinary application carries no activation policy in the listing; the accessory test
    // below sees the key present.
    EXPECT_FALSE(listed["instances"][0].contains("activationPolicy"));

    const json killed = resultJson(tool.kill({{"pid", pid}, {"signal", "KILL"}}));
    EXPECT_EQ(killed["signalled"], json::array({pid}));
    const auto requests = desktop->journal().of<fake::journal::ApplicationTerminationRequested>();
    ASSERT_EQ(requests.size(), 1u);
    // The signal name KILL reaches the workspace as a forced termination rather than as a signal
    // number.
    EXPECT_TRUE(requests[0].force);
    // Lets the loop carry out the termination; the count of 0 below is expected only after that.
    driver.runUntilIdle();
    EXPECT_EQ(resultJson(tool.listInstances({{"bundle_id", "org.example.Editor"}}))["count"], 0);
}

TEST_F(AppLifecycleToolTest, AccessoryApplicationsShowOnlyWhenAskedFor) {
    desktop->launchApplication(
        {"Clipboard Helper", "org.example.Helper", "/usr/bin/helper", ActivationPolicy::accessory},
        false);
    // The helper is running and its name matches, so the count of 0 comes from its accessory
    // policy alone.
    EXPECT_EQ(resultJson(tool.listInstances({{"name", "helper"}}))["count"], 0);
    const json listed =
        resultJson(tool.listInstances({{"name", "helper"}, {"include_accessory", true}}));
    ASSERT_EQ(listed["count"], 1);
    EXPECT_EQ(listed["instances"][0]["activationPolicy"], "accessory");
}

TEST_F(AppLifecycleToolTest, KillByNameSignalsEveryInstance) {
    // Two launches of the same bundle give two instances with their own pids, and the answer lists
    // them in launch order.
    const int first =
        desktop->launchApplication({"Viewer", "org.example.Viewer", "/usr/bin/viewer"});
    const int second =
        desktop->launchApplication({"Viewer", "org.example.Viewer", "/usr/bin/viewer"});
    const json killed = resultJson(tool.kill({{"name", "viewer"}}));
    // No signal was passed, so this is the default.
    EXPECT_EQ(killed["signal"], "TERM");
    EXPECT_EQ(killed["signalled"], json::array({first, second}));
}

TEST_F(AppLifecycleToolTest, RefusedTargetsAndMissingOnesAreExplained) {
    const int other =
        desktop->launchApplication({"Shared", "org.example.Shared", "/usr/bin/shared"});
    // One more than the own uid is certain to be a different user, whoever runs the test.
    owners[other] = ::getuid() + 1;
    struct Case {
        json arguments;
        std::string expected;
    };
    // The tool runs inside the test process, so "the server itself" is this pid and "the client"
    // is its parent; both messages have to be put together at run time.
    const std::string self = std::to_string(::getpid());
    const std::string parent = std::to_string(::getppid());
    // The cases separate three kinds of failure: no target named, a target that must not be
    // signalled, and a name or bundle id that matches nothing. Pid 999999 passes the lower bound
    // of 1 and is refused because it is no known application. The foreign process is refused with
    // the same words by pid and by name, so a lookup by name does not get round the ownership
    // check.
    for (const Case& c : std::vector<Case>{
             {json::object(), "INVALID_ARGS: Required: pid, bundle_id, or name"},
             {{{"pid", 1}}, "TARGET_NOT_ALLOWED: pid <= 1 is never a valid target"},
             {{{"pid", -5}}, "TARGET_NOT_ALLOWED: pid <= 1 is never a valid target"},
             {{{"pid", ::getpid()}},
              "TARGET_NOT_ALLOWED: Refusing to signal pid " + self +
                  ": that is the MCP server itself"},
             {{{"pid", ::getppid()}},
              "TARGET_NOT_ALLOWED: Refusing to signal pid " + parent +
                  ": that is the MCP server's parent (the MCP client)"},
             {{{"pid", 999999}},
              "TARGET_NOT_ALLOWED: Refusing to signal pid 999999: not a running GUI application "
              "and not launched by this server's launch_app"},
             {{{"pid", other}},
              "TARGET_NOT_ALLOWED: Refusing to signal pid " + std::to_string(other) +
                  ": it belongs to another user"},
             {{{"name", "Shared"}},
              "TARGET_NOT_ALLOWED: Refusing to signal pid " + std::to_string(other) +
                  ": it belongs to another user"},
             {{{"name", "Nothing"}}, "TOOL_FAILED: No running app named 'Nothing'"},
             {{{"bundle_id", "org.none"}}, "TOOL_FAILED: No running instance of 'org.none'"},
         }) {
        EXPECT_EQ(failureOf(tool.kill(c.arguments)), c.expected) << c.arguments.dump();
    }
    // Checked once after all the cases: no refusal may leave a termination request behind, not
    // even the one whose name lookup found a running application.
    EXPECT_TRUE(desktop->journal().of<fake::journal::ApplicationTerminationRequested>().empty());
}

TEST_F(AppLifecycleToolTest, LaunchNeedsAKnownApplication) {
    // A missing argument is INVALID_ARGS, while a well-formed argument that matches no application
    // is TOOL_FAILED.
    EXPECT_EQ(failureOf(tool.launch(json::object())), "INVALID_ARGS: Required: path or bundle_id");
    EXPECT_EQ(failureOf(tool.launch({{"bundle_id", "org.none"}})),
              "TOOL_FAILED: No app found for bundle_id 'org.none'");
    EXPECT_EQ(failureOf(tool.launch({{"path", "/nowhere/app"}})),
              "TOOL_FAILED: No application at /nowhere/app");
    EXPECT_EQ(failureOf(tool.listInstances(json::object())),
              "INVALID_ARGS: Required: name or bundle_id");
}

}  // namespace
}  // namespace orvex::mcp
