#include <gtest/gtest.h>

#include <fstream>

#include "base/DateFormats.h"
#include "platform/linux/journal/DaemonLogFileStore.h"
#include "platform/linux/journal/JournalLogStore.h"
#include "support/PipedProcess.h"
#include "support/TemporaryHome.h"

namespace orvex {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::TemporaryHome;

constexpr const char* kJournalRemote = "/lib/systemd/systemd-journal-remote";

WallTime at(int second) {
    return *parseISO8601("2026-12-13T10:00:00Z") + std::chrono::seconds(second);
}

struct Record {
    int second;
    const char* identifier;  // none: the entry names only its command
    const char* command;
    int priority;
    const char* unit;
    const char* message;
};

// Journal export text for the records, as journald would have written them.
std::string exportText(const std::vector<Record>& records) {
    std::string text;
    int monotonic = 1000;
    for (const Record& record : records) {
        const auto usec = std::chrono::duration_cast<std::chrono::microseconds>(
            at(record.second).time_since_epoch());
        text += "__REALTIME_TIMESTAMP=" + std::to_string(usec.count()) + "\n";
        text += "__MONOTONIC_TIMESTAMP=" + std::to_string(monotonic += 1000) + "\n";
        text += "_BOOT_ID=0123456789abcdef0123456789abcdef\n";
        if (record.identifier != nullptr) {
            text += std::string("SYSLOG_IDENTIFIER=") + record.identifier + "\n";
        }
        text += std::string("_COMM=") + record.command + "\n";
        text += "_PID=" + std::to_string(100 + record.second) + "\n";
        text += "PRIORITY=" + std::to_string(record.priority) + "\n";
        text += std::string("_SYSTEMD_USER_UNIT=") + record.unit + "\n";
        text += std::string("MESSAGE=") + record.message + "\n\n";
    }
    return text;
}

class JournalLogStoreTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!fs::exists(kJournalRemote)) {
            GTEST_SKIP() << "systemd-journal-remote (package systemd-journal-remote) is not "
                            "installed";
        }
        const fs::path exported = home / "export.txt";
        std::ofstream(exported) << exportText({
            {0, "orvexd", "orvexd", 6, "orvexd.service", "Started"},
            {1, nullptr, "backup-tool", 3, "backup.service", "disk full"},
            {2, "orvexd", "orvexd", 4, "orvexd.service", "network lost"},
            {3, "orvexd", "orvexd", 2, "orvexd.service", "critical error in plug-in"},
            {4, "other", "other", 7, "other.service", "debug chatter"},
            {5, "orvexd", "orvexd", 6, "orvexd.service", "Stopped"},
        });
        testing::PipedProcess tool(
            kJournalRemote,
            {"--output=" + journal.string(), "--split-mode=none", exported.string()}, {});
        ASSERT_EQ(tool.wait(), 0);
    }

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

TEST_F(JournalLogStoreTest, QueriesByWindowFieldsAndLimitKeepingTheNewest) {
    struct Case {
        const char* name;
        LogQuery query;
        std::vector<std::string> messages;
    };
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
    const auto entries = JournalLogStore({{journal}}).query({at(2), at(2), "", 10});
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0],
              (LogEntry{at(2), "orvexd", 102, "orvexd.service", "", "notice", "network lost"}));
}

TEST_F(JournalLogStoreTest, AFilterItCannotReadIsAnInvalidPredicate) {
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
    FallbackLogStore store(std::make_shared<JournalLogStore>(std::vector{home / "none.journal"}),
                           std::make_shared<DaemonLogFileStore>(logs));
    try {
        store.query({at(0), at(9), "", 10});
        FAIL() << "answered without any log";
    } catch (const LogStoreError& error) {
        EXPECT_EQ(error.kind(), LogStoreError::Kind::unavailable);
    }

    fs::create_directories(logs);
    std::ofstream(logs / "orvex_debug.old.log") << "[2026-12-13T10:00:01Z] Started\n";
    std::ofstream(logs / "orvex_debug.log") << "[2026-12-13T10:00:02Z] Triggered 'Backup'\n"
                                               "a line of no entry\n"
                                               "[2026-12-13T10:00:30Z] Stopped\n";
    const auto entries = store.query({at(0), at(9), "message != \"x\"", 10});
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0], (LogEntry{at(1), "orvexd", 0, "", "", "info", "Started"}));
    EXPECT_EQ(entries[1].message, "Triggered 'Backup'");
}

}  // namespace
}  // namespace orvex
