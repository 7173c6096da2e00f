#include <gtest/gtest.h>
#include <signal.h>

#include "base/AtomicFile.h"
#include "support/OrvexCommand.h"
#include "support/TemporaryHome.h"

namespace orvex {
namespace {

using testing::environmentFor;
using testing::PipedProcess;
using testing::TemporaryHome;

TEST(OrvexdTest, SaysItRunsOnTheSimulatedDesktopStartsTheEngineAndStopsCleanlyOnEachSignal) {
    for (int signal : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(strsignal(signal));
        TemporaryHome home;
        PipedProcess daemon(ORVEXD_PATH, {}, environmentFor(home));
        const auto first = daemon.readStderrLine();
        ASSERT_TRUE(first);
        EXPECT_NE(first->find("[orvexd] Running on the simulated desktop"), std::string::npos)
            << *first;
        ASSERT_TRUE(daemon.waitForStderrContaining("Data home: " + (home / "data").string()));
        ASSERT_TRUE(daemon.waitForStderrContaining("[Activity] Engine: Started"));
        daemon.sendSignal(signal);
        EXPECT_TRUE(daemon.waitForStderrContaining("[Activity] Engine: Stopped"));
        EXPECT_TRUE(daemon.waitForStderrContaining("[orvexd] Stopped"));
        EXPECT_EQ(daemon.wait(), 0);
    }
}

TEST(OrvexdTest, DataHomeOptionWinsOverTheEnvironment) {
    TemporaryHome home;
    PipedProcess daemon(ORVEXD_PATH, {"--data-home", (home / "elsewhere").string()},
                        environmentFor(home));
    EXPECT_TRUE(daemon.waitForStderrContaining("Data home: " + (home / "elsewhere").string()));
    daemon.sendSignal(SIGTERM);
    EXPECT_EQ(daemon.wait(), 0);
}

TEST(OrvexdTest, LoadsTheUsersDocumentAndLeavesADamagedOneUntouched) {
    struct Case {
        std::string contents;
        bool establishes;  // a readable document with content marks the installation as used
    };
    const Case cases[] = {
        {R"({"shortcuts": [{"id": 1, "name": "Hello"}], "nextIDs": {"shortcuts": 2}})", true},
        {R"({"shortcuts": [{"id": 1, "name": "Hel)", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.contents);
        TemporaryHome home;
        const auto folder = home / "data" / "Orvex2";
        std::filesystem::create_directories(folder);
        writeFileAtomically(folder / "DataStore.json", c.contents);

        PipedProcess daemon(ORVEXD_PATH, {}, environmentFor(home));
        ASSERT_TRUE(daemon.waitForStderrContaining("Secrets are kept in the file store"));
        ASSERT_TRUE(daemon.waitForStderrContaining("[Activity]"));
        daemon.sendSignal(SIGTERM);
        EXPECT_EQ(daemon.wait(), 0);

        EXPECT_EQ(readFile(folder / "DataStore.json"), c.contents);
        EXPECT_EQ(std::filesystem::exists(folder / ".orvexpro-established"), c.establishes);
    }
}

TEST(OrvexdTest, ASecondDaemonOnTheSameDataHomeRefusesToStartAndLeavesTheFirstAlone) {
    TemporaryHome home;
    PipedProcess first(ORVEXD_PATH, {}, environmentFor(home));
    ASSERT_TRUE(first.waitForStderrContaining("[Activity] Engine: Started"));
    const auto support = home / "data" / "OrvexPro";
    ASSERT_TRUE(std::filesystem::exists(support / "mcp-bridge.sock"));

    PipedProcess second(ORVEXD_PATH, {}, environmentFor(home));
    const auto refusal = second.waitForStderrContaining("already serves this data home");
    ASSERT_TRUE(refusal);
    EXPECT_NE(refusal->find("another orvexd (pid " + std::to_string(first.pid()) + ")"),
              std::string::npos)
        << *refusal;
    EXPECT_NE(second.wait(), 0);
    for (const char* socket : {"mcp-bridge.sock", "mcp-approval.sock", "orvexd.sock"}) {
        EXPECT_TRUE(std::filesystem::exists(support / socket)) << socket;
    }
    first.sendSignal(SIGTERM);
    EXPECT_EQ(first.wait(), 0);
}

TEST(OrvexdTest, UnknownPlatformIsRefusedWithAClearError) {
    TemporaryHome home;
    PipedProcess daemon(ORVEXD_PATH, {"--platform", "amiga"}, environmentFor(home));
    const auto line = daemon.waitForStderrContaining("amiga");
    ASSERT_TRUE(line);
    EXPECT_NE(daemon.wait(), 0);
}

}  // namespace
}  // namespace orvex
