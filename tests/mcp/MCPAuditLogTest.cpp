#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <nlohmann/json.hpp>

#include "base/AtomicFile.h"
#include "mcp/server/MCPAuditLog.h"
#include "mcp/server/MCPLog.h"
#include "support/TemporaryHome.h"

namespace orvex::mcp {
namespace {

std::vector<nlohmann::json> readRecords(const std::filesystem::path& file) {
    std::vector<nlohmann::json> records;
    std::ifstream stream(file);
    for (std::string line; std::getline(stream, line);) {
        records.push_back(nlohmann::json::parse(line));
    }
    return records;
}

mode_t permissions(const std::filesystem::path& file) {
    struct stat info {};
    ::stat(file.c_str(), &info);
    return info.st_mode & 0777;
}

TEST(MCPAuditLogTest, RecordsAreCompactSortedLinesReadableByTheOwnerOnly) {
    testing::TemporaryHome home;
    ManualClock clock;
    const auto folder = home.paths().supportFolder();
    MCPAuditLog log(folder, clock);

    log.record({"agent-1", "click", "allowed", std::nullopt, {"x", "y"}});
    clock.advance(std::chrono::milliseconds(1234));
    log.record({"agent-1", "run_shell", "denied", "POLICY_DENIED", {}});
    log.flush();

    const std::string text = readFile(log.currentFile());
    EXPECT_EQ(text.substr(0, text.find('\n')),
              "{\"agent\":\"agent-1\",\"args\":[\"x\",\"y\"],\"decision\":\"allowed\",\"pid\":" +
                  std::to_string(::getpid()) +
                  ",\"tool\":\"click\",\"ts\":\"2026-01-01T00:00:00.000Z\"}");
    const auto records = readRecords(log.currentFile());
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[1]["ts"], "2026-01-01T00:00:01.234Z");
    EXPECT_EQ(records[1]["code"], "POLICY_DENIED");
    EXPECT_FALSE(records[1].contains("args"));
    EXPECT_EQ(permissions(log.currentFile()), 0600u);
    EXPECT_EQ(permissions(folder), 0700u);
}

TEST(MCPAuditLogTest, ClientTextCannotForgeLinesOrLeaveSecretsInTheServerLogs) {
    std::vector<std::string> lines;
    MCPLog::setSink([&lines](std::string_view line) { lines.emplace_back(line); });
    MCPLog::write("← evil\n[12:00:00.000] ✅ forged token=abcdefghij");
    MCPLog::setSink({});
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], "← evil\\x0A[12:00:00.000] ✅ forged token=ab…ij");

    testing::TemporaryHome home;
    ManualClock clock;
    MCPAuditLog log(home.paths().supportFolder(), clock);
    log.record({"evil\r\n{\"agent\":\"forged\"} password=hunter2secret",
                "click\u2028x",
                "allowed",
                std::nullopt,
                {}});
    log.flush();
    const auto records = readRecords(log.currentFile());
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0]["agent"], "evil\\x0D\\x0A{\"agent\":\"forged\"} password=hu…et");
    EXPECT_EQ(records[0]["tool"], "click\\u2028x");
}

TEST(MCPAuditLogTest, FilePastFiveMebibytesIsRotatedBeforeTheNextRecord) {
    testing::TemporaryHome home;
    ManualClock clock;
    MCPAuditLog log(home.paths().supportFolder(), clock);
    createDirectories(home.paths().supportFolder());
    writeFileAtomically(log.rotatedFile(), "the previous rotation\n");

    // At exactly the limit the file is kept; one byte more and it rotates.
    writeFileAtomically(log.currentFile(),
                        std::string(MCPAuditLog::kRotateAboveBytes - 1, 'a') + "\n");
    log.record({"a", "click", "allowed", std::nullopt, {}});
    log.flush();
    EXPECT_GT(std::filesystem::file_size(log.currentFile()), MCPAuditLog::kRotateAboveBytes);
    EXPECT_EQ(readFile(log.rotatedFile()), "the previous rotation\n");

    log.record({"a", "type_text", "allowed", std::nullopt, {"text"}});
    log.flush();
    const auto fresh = readRecords(log.currentFile());
    ASSERT_EQ(fresh.size(), 1u);
    EXPECT_EQ(fresh[0]["tool"], "type_text");
    EXPECT_GT(std::filesystem::file_size(log.rotatedFile()), MCPAuditLog::kRotateAboveBytes);
    EXPECT_NE(readFile(log.rotatedFile()).find("\"tool\":\"click\""), std::string::npos);
    EXPECT_EQ(permissions(log.rotatedFile()), 0600u);
}

}  // namespace
}  // namespace orvex::mcp
