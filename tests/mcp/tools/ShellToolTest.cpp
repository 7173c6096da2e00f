#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "base/ChildEnvironment.h"
#include "base/RunLoop.h"
#include "mcp/server/tools/ShellTool.h"
#include "mcp/tools/ToolTestSupport.h"
#include "platform/fake/FakeDesktop.h"
#include "support/TemporaryHome.h"

namespace orvex::mcp {
namespace {

using nlohmann::json;
using testing::failureOf;
using testing::resultJson;

class ShellToolTest : public ::testing::Test {
  protected:
    orvex::testing::TemporaryHome home;
    ShellTool tool{"/bin/sh"};

    json run(const std::string& command, json extra = json::object()) {
        extra["command"] = command;
        return tool.runShell(extra);
    }
};

TEST_F(ShellToolTest, ReportsOutputErrorsAndExitStatus) {
    struct Case {
        std::string command;
        std::string out;
        std::string err;
        int exitCode;
    };
    for (const Case& c : std::vector<Case>{
             {"echo hello", "hello\n", "", 0},
             {"echo oops >&2; exit 3", "", "oops\n", 3},
             {"kill -TERM $$", "", "", 128 + 15},
             {"printf '\\377\\376'; echo fine >&2", "", "fine\n", 0},  // not UTF-8: empty text
         }) {
        const json reply = resultJson(run(c.command));
        EXPECT_EQ(reply["stdout"], c.out) << c.command;
        EXPECT_EQ(reply["stderr"], c.err) << c.command;
        EXPECT_EQ(reply["exit_code"], c.exitCode) << c.command;
    }
}

TEST_F(ShellToolTest, StandardInputIsEmptySoReadersDoNotWait) {
    const json reply = resultJson(run("cat; echo after"));
    EXPECT_EQ(reply["stdout"], "after\n");
}

TEST_F(ShellToolTest, RunsInTheWorkingDirectoryOrTheHomeByDefault) {
    const std::string savedHome = std::getenv("HOME") != nullptr ? std::getenv("HOME") : "/";
    setenv("HOME", home.root().c_str(), 1);
    EXPECT_EQ(resultJson(run("pwd"))["stdout"], home.root().string() + "\n");
    setenv("HOME", savedHome.c_str(), 1);
    EXPECT_EQ(resultJson(run("pwd", {{"working_directory", "/"}}))["stdout"], "/\n");
    EXPECT_EQ(failureOf(run("pwd", {{"working_directory", (home / "missing").string()}})),
              "TOOL_FAILED: Failed to start process: No such file or directory");
}

TEST_F(ShellToolTest, RefusesACallWithoutCommand) {
    EXPECT_EQ(failureOf(tool.runShell({{"timeout", 5}})),
              "TOOL_FAILED: Required parameter: command");
}

TEST_F(ShellToolTest, TimeOutEndsTheWholeProcessGroup) {
    const auto pidFile = home / "grandchild.pid";
    // The grandchild writes its own pid and then sleeps in the background of the command.
    const std::string command =
        "sh -c 'echo $$ > " + pidFile.string() + "; exec sleep 30' & sleep 30";
    EXPECT_EQ(failureOf(run(command, {{"timeout", 1}})),
              "TOOL_FAILED: Command timed out after 1s: " + command);
    pid_t grandchild = 0;
    std::ifstream(pidFile) >> grandchild;
    ASSERT_GT(grandchild, 1);
    EXPECT_TRUE(testing::processEnds(grandchild));
}

TEST_F(ShellToolTest, KeepsAtMostTheCapOfEachStreamAndSaysHowMuchWasDropped) {
    const size_t total = ShellTool::kMaxStreamBytes + 1000;
    const json reply = resultJson(
        run("head -c " + std::to_string(total) + " /dev/zero | tr '\\0' a; echo done >&2"));
    EXPECT_EQ(reply["stdout"].get<std::string>().size(), ShellTool::kMaxStreamBytes);
    EXPECT_EQ(reply["stdout_dropped_bytes"], 1000);
    EXPECT_EQ(reply["stderr"], "done\n");
    EXPECT_FALSE(reply.contains("stderr_dropped_bytes"));
}

TEST_F(ShellToolTest, AStreamCutByTheCapEndsOnAWholeCharacter) {
    // One byte of padding puts every two-byte "é" across the cap.
    const json reply = resultJson(run("printf x; yes é | tr -d '\\n' | head -c 600000"));
    const std::string out = reply["stdout"];
    EXPECT_EQ(out.size(), ShellTool::kMaxStreamBytes - 1);
    EXPECT_EQ(reply["stdout_dropped_bytes"], 600001 - out.size());
}

TEST_F(ShellToolTest, ChildrenNeverSeeTheTokenOrOrvexAndMcpSecrets) {
    setenv("ORVEX_MCP_TOKEN", "0123456789abcdef", 1);
    setenv("my_mcp_key", "k1", 1);
    setenv("ORVEX_SECRET_STORE", "k2", 1);
    setenv("PLAIN_API_KEY", "visible", 1);
    const json reply = resultJson(run("env"));
    const std::string out = reply["stdout"];
    EXPECT_EQ(out.find("ORVEX_MCP_TOKEN"), std::string::npos);
    EXPECT_EQ(out.find("my_mcp_key"), std::string::npos);
    EXPECT_EQ(out.find("ORVEX_SECRET_STORE"), std::string::npos);
    EXPECT_NE(out.find("PLAIN_API_KEY=visible"), std::string::npos);
    EXPECT_NE(out.find("PATH="), std::string::npos);
    for (const char* name :
         {"ORVEX_MCP_TOKEN", "my_mcp_key", "ORVEX_SECRET_STORE", "PLAIN_API_KEY"}) {
        unsetenv(name);
    }
}

TEST(ChildEnvironmentTest, SecretNamesAreTheTokenAndSecretsOfOrvexOrMcp) {
    for (const auto& [name, secret] : std::vector<std::pair<std::string, bool>>{
             {"ORVEX_MCP_TOKEN", true},
             {"orvex_mcp_token", true},
             {"MCP_API_KEY", true},
             {"OrvexSecret", true},
             {"GITHUB_TOKEN", false},
             {"ORVEX_AGENT_NAME", false},
             {"KEYBOARD_MCP", true},
             {"PATH", false},
         }) {
        EXPECT_EQ(ChildEnvironment::isSecretName(name), secret) << name;
    }
}

class OpenURLTest : public ::testing::Test {
  protected:
    RunLoop loop;
    std::shared_ptr<fake::FakeDesktop> desktop;
    Platform platform = fake::makeFakePlatform(loop, &desktop);
    ShellTool tool{"/bin/sh", platform.workspace};
};

TEST_F(OpenURLTest, OpensOnlyWebAddresses) {
    for (const auto& [url, expected] : std::vector<std::pair<json, std::string>>{
             {"https://example.com/a?b=c", "(success) Opened URL: https://example.com/a?b=c"},
             {"HTTP://example.com", "(success) Opened URL: HTTP://example.com"},
             {"file:///etc/passwd", "TOOL_FAILED: Only http and https URLs are allowed by default"},
             {"javascript:alert(1)",
              "TOOL_FAILED: Only http and https URLs are allowed by default"},
             {"not a url", "TOOL_FAILED: Required parameter: url (valid URL string)"},
             {42, "TOOL_FAILED: Required parameter: url (valid URL string)"},
         }) {
        EXPECT_EQ(failureOf(tool.openURL({{"url", url}})), expected) << url;
    }
    const auto opened = desktop->journal().of<fake::journal::URLOpened>();
    ASSERT_EQ(opened.size(), 2u);
}

}  // namespace
}  // namespace orvex::mcp
