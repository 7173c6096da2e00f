/*
 * Checks filtering of the system log by calling the query tool directly on the fake platform's log
 * store. Entries are dated backwards from the manual clock, so their age is exact and does not
 * depend on how fast the test runs.
 */
#include "mcp/server/tools/LogQueryTool.h"
#include "mcp/tools/FakeDesktopToolTest.h"
#include "mcp/tools/ToolTestSupport.h"
#include "platform/LogStore.h"

namespace orvex::mcp {
namespace {

using nlohmann::json;
using testing::failureOf;
using testing::resultJson;

class LogQueryToolTest : public testing::FakeDesktopToolTest {
  protected:
    LogQueryTool tool{platform.logStore, clock};

    // `ago` is the entry's age at the current manual time; moving the clock afterwards makes the
    // entry older.
    void log(Duration ago, std::string process, std::string subsystem, std::string message) {
        LogEntry entry;
        entry.date = clock.wallNow() - std::chrono::duration_cast<WallTime::duration>(ago);
        entry.process = std::move(process);
        entry.pid = 42;
        entry.subsystem = std::move(subsystem);
        entry.level = "info";
        entry.message = std::move(message);
        desktop->addLogEntry(entry);
    }
};

TEST_F(LogQueryToolTest, FiltersByProcessSubsystemAndTime) {
    // Moves the clock on first, so that even the entry 120 seconds old is dated after the clock's
    // start.
    clock.advance(std::chrono::hours(2));
    log(std::chrono::seconds(10), "editor", "org.example.editor", "saved");
    log(std::chrono::seconds(20), "editor", "org.example.other", "other subsystem");
    log(std::chrono::seconds(30), "viewer", "org.example.editor", "other process");
    log(std::chrono::seconds(120), "editor", "org.example.editor", "too old for a minute");

    // Two entries match both filters, but without `last_s` the one 120 seconds old falls outside
    // the default period, leaving "saved".
    const json recent =
        resultJson(tool.query({{"process", "editor"}, {"subsystem", "org.example.editor"}}));
    ASSERT_EQ(recent["count"], 1);
    EXPECT_EQ(recent["entries"][0]["message"], "saved");

    // 300 seconds bring the old entry back: the editor's entries at 10, 20 and 120 seconds make 3.
    EXPECT_EQ(resultJson(tool.query({{"process", "editor"}, {"last_s", 300}}))["count"], 3);
    EXPECT_EQ(resultJson(tool.query({{"predicate", "message CONTAINS \"other\""}}))["count"], 2);
    // All four entries qualify, and the limit keeps the newest.
    EXPECT_EQ(resultJson(tool.query({{"last_s", 300}, {"limit", 1}}))["entries"][0]["message"],
              "saved");
}

TEST_F(LogQueryToolTest, BadPredicatesAndAMissingLogAreReported) {
    EXPECT_EQ(failureOf(tool.query({{"predicate", "process ==="}})),
              "INVALID_ARGS: Invalid predicate: process ===");
    // From here on the store cannot be read, so an answer about the arguments shows that they were
    // checked first.
    desktop->setLogStoreAvailable(false);
    // A predicate that is too long is refused before the log is opened.
    EXPECT_EQ(failureOf(tool.query({{"predicate", std::string(2001, 'a')}})),
              "INVALID_ARGS: predicate too long (max 2000 chars)");
    EXPECT_EQ(failureOf(tool.query(json::object())),
              "TOOL_FAILED: System log unavailable: The system log cannot be read");
}

}  // namespace
}  // namespace orvex::mcp
