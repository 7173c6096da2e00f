/*
 * Queries log stores by time window, predicate and limit. The fixture writes six known entries as
 * export text, has systemd-journal-remote turn them into a real journal file, and lets the tests
 * read that through JournalLogStore, directly or through the query_log tool. One separate test
 * needs no journal: it checks the fallback to the daemon's own log files. All times are seconds
 * after one fixed instant, so no result depends on the real clock.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "base/DateFormats.h"
#include "mcp/server/tools/LogQueryTool.h"
#include "platform/linux/journal/DaemonLogFileStore.h"
#include "platform/linux/journal/JournalLogStore.h"
#include "support/JournalExport.h"
#include "support/PipedProcess.h"
#include "support/TemporaryHome.h"

namespace orvex {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::TemporaryHome;

constexpr const char* kJournalRemote = "/lib/systemd/systemd-journal-remote";

// at(5) is 10:00:05 UTC on the fixed day. The parsed optional is dereferenced unchecked, so the
// literal has to stay valid.
WallTime at(int second) {
    return *parseISO8601("2026-12-13T10:00:00Z") + std::chrono::seconds(second);
}

class JournalLogStoreTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Without the converter there is no way to build the journal. GTEST_SKIP() in SetUp() also
        // keeps the test body from running.
        if (!fs::exists(kJournalRemote)) {
            GTEST_SKIP() << "systemd-journal-remote (package systemd-journal-remote) is not "
                            "installed";
        }
        const fs::path exported = home / "export.txt";
        // The temporary stream is closed at the end of this statement, so the text is completely
        // on disk before the tool opens it. The second entry has no identifier, only a command, to
        // cover finding a process by its command.
        std::ofstream(exported) << testing::journalExportText({
            {at(0), "orvexd", "orvexd", 6, "orvexd.service", "Started"},
            {at(1), nullptr, "backup-tool", 3, "backup.service", "disk full"},
            {at(2), "orvexd", "orvexd", 4, "orvexd.service", "network lost"},
            {at(3), "orvexd", "orvexd", 2, "orvexd.service", "critical error in plug-in"},
            {at(4), "other", "other", 7, "other.service", "debug chatter"},
            {at(5), "orvexd", "orvexd", 6, "orvexd.service", "Stopped"},
        });
        testing::PipedProcess tool(
            kJournalRemote,
            {"--output=" + journal.string(), "--split-mode=none", exported.string()}, {});
        // Waiting for the tool to exit ensures that the journal is finished before a test reads
        // it.
        ASSERT_EQ(tool.wait(), 0);
    }

    // Opens a fresh store for each query and keeps just the messages, in the order the store
    // returned them.
    std::vector<std::string> messages(const LogQuery& query) {
        std::vector<std::string> found;
        for (const LogEntry& entry : JournalLogStore({{journal}}).query(query)) {
            found.push_back(entry.message);
        }
        return found;
    }

    TemporaryHome home;
    fs::path journal = home / "test.journal";
};

// Both ends of the window are inclusive: at(1) to at(3) returns three entries. The limit counts
// matches, not entries read: four belong to orvexd, and a limit of 2 keeps the last two, still
// with the older one first.
TEST_F(JournalLogStoreTest, QueriesByWindowFieldsAndLimitKeepingTheNewest) {
    struct Case {
        const char* name;
        LogQuery query;
        std::vector<std::string> messages;
    };
    // Levels are compared by name, and priority 2 in the journal reads as "fault". That is why the
    // critical entry passes the filter level != "error" although its message contains that word.
    const std::vector<Case> cases{
        {"everything",
         {at(0), at(9), "", 100},
         {"Started", "disk full", "network lost", "critical error in plug-in", "debug chatter",
          "Stopped"}},
        {"a window",
         {at(1), at(3), "", 100},
         {"disk full", "network lost", "critical error in plug-in"}},
        {"a process",
         {at(0), at(9), "process == \"orvexd\"", 100},
         {"Started", "network lost", "critical error in plug-in", "Stopped"}},
        {"a process by its command",
         {at(0), at(9), "process == \"backup-tool\"", 100},
         {"disk full"}},
        {"levels", {at(0), at(9), "level == \"fault\"", 100}, {"critical error in plug-in"}},
        {"text and level",
         {at(0), at(9), "message CONTAINS \"error\" AND level != \"error\"", 100},
         {"critical error in plug-in"}},
        {"a unit", {at(0), at(9), "subsystem BEGINSWITH \"backup\"", 100}, {"disk full"}},
        {"the newest two",
         {at(0), at(9), "process == \"orvexd\"", 2},
         {"critical error in plug-in", "Stopped"}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        EXPECT_EQ(messages(test.query), test.messages);
    }
}

TEST_F(JournalLogStoreTest, AnEntryCarriesItsProcessPidUnitLevelAndTime) {
    // A window that starts and ends at the same instant still holds the entry of that instant. Its
    // priority of 4 comes back as the level "notice".
    const auto entries = JournalLogStore({{journal}}).query({at(2), at(2), "", 10});
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0],
              (LogEntry{at(2), "orvexd", 102, "orvexd.service", "", "notice", "network lost"}));
}

TEST_F(JournalLogStoreTest, AFilterItCannotReadIsAnInvalidPredicate) {
    // In turn: a single equals sign, an unknown field, and an operator without its operand.
    for (const char* predicate : {"process = \"x\"", "color == \"red\"", "message CONTAINS"}) {
        SCOPED_TRACE(predicate);
        try {
            messages({at(0), at(9), predicate, 10});
            FAIL() << "accepted";
        } catch (const LogStoreError& error) {
            EXPECT_EQ(error.kind(), LogStoreError::Kind::invalidPredicate);
        }
    }
}

TEST(DaemonLogFileStoreTest, WithoutAJournalTheDaemonsOwnLogAnswers) {
    TemporaryHome home;
    const fs::path logs = home / "Logs";
    // The journal path does not exist, so the answer has to come from the second store. Its folder
    // is missing too at first, which makes the first query fail as unavailable.
    FallbackLogStore store(std::make_shared<JournalLogStore>(std::vector{home / "none.journal"}),
                           std::make_shared<DaemonLogFileStore>(logs));
    try {
        store.query({at(0), at(9), "", 10});
        FAIL() << "answered without any log";
    } catch (const LogStoreError& error) {
        EXPECT_EQ(error.kind(), LogStoreError::Kind::unavailable);
    }

    // The folder appears only after the store was built and queried once, so the store has to look
    // at the disk again for each query.
    fs::create_directories(logs);
    std::ofstream(logs / "orvex_debug.old.log") << "[2026-12-13T10:00:01Z] Started\n";
    std::ofstream(logs / "orvex_debug.log") << "[2026-12-13T10:00:02Z] Triggered 'Backup'\n"
                                               "a line of no entry\n"
                                               "[2026-12-13T10:00:30Z] Stopped\n";
    const auto entries = store.query({at(0), at(9), "message != \"x\"", 10});
    // Two of the four lines count: the one without a timestamp is skipped rather than joined to
    // the message before it, and 10:00:30 lies after the window's end at 10:00:09. The entry from
    // the older file comes first.
    ASSERT_EQ(entries.size(), 2u);
    // The plain log line gives only a time and a message, so the pid is 0, the unit is empty and
    // the level is "info".
    EXPECT_EQ(entries[0], (LogEntry{at(1), "orvexd", 0, "", "", "info", "Started"}));
    EXPECT_EQ(entries[1].message, "Triggered 'Backup'");
}

// The query_log tool over a real journal: the window runs back from the tool's clock, and the
// process and text filters reach the journal's fields.
TEST_F(JournalLogStoreTest, TheQueryLogToolFindsEntriesInTheJournal) {
    // The clock stands one second after the last entry, so the ten seconds asked for below cover
    // the whole journal.
    ManualClock clock(at(6));
    const mcp::LogQueryTool tool(std::make_shared<JournalLogStore>(std::vector<fs::path>{journal}),
                                 clock);
    const auto answer = tool.query(
        {{"process", "orvexd"}, {"predicate", "message CONTAINS \"error\""}, {"last_s", 10}});
    ASSERT_FALSE(answer.value("isError", false)) << answer.dump();
    // The tool wraps its result as JSON text inside the first content item, so that text has to be
    // parsed once more.
    const auto found = nlohmann::json::parse(answer["content"][0]["text"].get<std::string>());
    ASSERT_EQ(found["count"], 1) << found.dump();
    EXPECT_EQ(found["entries"][0]["message"], "critical error in plug-in");
    EXPECT_EQ(found["entries"][0]["process"], "orvexd");

    // Two seconds back from the clock reaches only the daemon's last entry.
    const auto recent = tool.query({{"last_s", 2}, {"process", "orvexd"}});
    const auto recentFound = nlohmann::json::parse(recent["content"][0]["text"].get<std::string>());
    // The window from at(4) to at(6) also holds the debug entry of another process, which the
    // process filter removes.
    ASSERT_EQ(recentFound["count"], 1) << recentFound.dump();
    EXPECT_EQ(recentFound["entries"][0]["message"], "Stopped");
}

}  // namespace
}  // namespace orvex
