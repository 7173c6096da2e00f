#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <string>

#include "support/MCPToolServer.h"
#include "support/TemporaryHome.h"

namespace orvex {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// The files the process has mapped, one per line of /proc/PID/maps.
std::string mappedFiles(int pid) {
    std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
    return std::string(std::istreambuf_iterator<char>(maps), std::istreambuf_iterator<char>());
}

// A server that is only listed, pinged and asked about its policy and identity loads nothing of
// the desktop; the first tool that needs the desktop loads its module, which answers from then on.
TEST(MCPDesktopOnFirstUseTest, TheDesktopIsLoadedByTheFirstToolThatNeedsIt) {
    testing::TemporaryHome home;
    testing::MCPToolServer server(ORVEX_BINARY, home, "agent", {{"DISPLAY", ""}});
    server.waitUntilAnswering();
    server.process().writeToStdin(R"({"jsonrpc":"2.0","id":100,"method":"tools/list"})"
                                  "\n");
    ASSERT_TRUE(server.process().readStdoutLine());
    EXPECT_THAT(server.callForText("set_agent_identity", {{"name", "bench"}}), HasSubstr("bench"));
    EXPECT_FALSE(server.call("check_policy", nlohmann::json::object()).value("isError", false));
    EXPECT_EQ(server.callForJson("run_shell", {{"command", "echo hi"}})["stdout"], "hi\n");

    const int pid = server.process().pid();
    for (const char* library :
         {"orvex-linux-desktop.so", "orvex-linux-session.so", "libgtk-3", "libX11", "libespeak-ng",
          "libpulse", "libcups", "libsecret", "libsystemd", "libatspi", "libcurl", "libssl"}) {
        EXPECT_THAT(mappedFiles(pid), Not(HasSubstr(library))) << library;
    }

    EXPECT_TRUE(server.callForJson("check_permissions", nlohmann::json::object()).is_object());
    EXPECT_THAT(mappedFiles(pid), HasSubstr("/lib/orvex/orvex-linux-desktop.so"));
}

}  // namespace
}  // namespace orvex
