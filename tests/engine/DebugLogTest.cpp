#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "base/AtomicFile.h"
#include "base/Clock.h"
#include "base/LogText.h"
#include "engine/DebugLog.h"
#include "support/TemporaryHome.h"

namespace orvex {
namespace {

struct TextCase {
    std::string input;
    std::string expected;
};

TEST(DebugLogTest, RedactionMasksEveryKeyValueFormAndBearerToken) {
    const std::vector<TextCase> cases = {
        {"password=hunter2secret", "password=hu…et"},
        {"token=abc", "token=•••"},
        {"apikey=abcdefghij", "apikey=ab…ij"},
        {"api_key: abcdefghij", "api_key: ab…ij"},
        {"api-key => abcdefghij", "api-key => ab…ij"},
        {"secret:abcdefghij", "secret:ab…ij"},
        {"BEARER=abcdefghij", "BEARER=ab…ij"},
        {"X-Api-Key: abcdefghij", "X-Api-Key: ab…ij"},
        {"client.secret_v2=abcdefghij", "client.secret_v2=ab…ij"},
        {"access_token=abc123xyz&scope=all", "access_token=ab…ll"},
        {R"({"api_key": "sk-1234567890"})", R"({"api_key": "sk…90"})"},
        {R"({'Password':'abcdefghij'})", R"({'Password':'ab…ij'})"},
        {"password=abcdefghij, user=bob", "password=ab…ij, user=bob"},
        {"(secret=abcdefghij) [token=abcdefghij]; tail", "(secret=ab…ij) [token=ab…ij]; tail"},
        {"token=aaaaaaaaaa password=bbbbbbbbbb", "token=aa…aa password=bb…bb"},
        {"Authorization: Bearer abcdefghijkl", "Authorization: Bearer ab…kl"},
        {"authorization=bearer", "authorization=bearer"},
        {"sent bearer abcdef", "sent bearer ••••••"},
        {"header Bearer\tabc.def/ghi+jkl=", "header Bearer\tab…l="},
        {"tokené=abcdefghij", "tokené=ab…ij"},
        {"password=пароль-секрет", "password=па…ет"},
        {"password=abc\xFF"
         "defghij",
         "password=ab…ij"},
        // Text without a secret stays exactly as it was.
        {"no secrets here", "no secrets here"},
        {"password reset requested", "password reset requested"},
        {"the tokenizer: done", "the tokenizer: ••••"},
        {"token expired at 12:00", "token expired at 12:00"},
        {"password: ", "password: "},
        {"Bearer abcde", "Bearer abcde"},
        {"bearerabcdefgh", "bearerabcdefgh"},
        {"key=value, user=bob", "key=value, user=bob"},
        {"", ""},
    };
    for (const TextCase& c : cases) {
        EXPECT_EQ(DebugLog::redactSecrets(c.input), c.expected) << c.input;
    }
}

TEST(DebugLogTest, ALineTooTangledToSearchIsWithheldRatherThanWrittenUnchecked) {
    // Thousands of key words without a separator make the search give up at its match limit.
    std::string text = "start ";
    for (int i = 0; i < 5000; ++i) {
        text += "tokentoken.-";
    }
    text += " password=abcdefghij";
    const std::string redacted = DebugLog::redactSecrets(text);
    EXPECT_EQ(redacted.find("cdefgh"), std::string::npos);
    EXPECT_TRUE(redacted.ends_with("[rest of message withheld: not checked for secrets]"));
}

TEST(DebugLogTest, MaskShowsBulletsForShortValuesAndTheEndsOfLongOnes) {
    const std::vector<TextCase> cases = {
        {"", ""},
        {" \n\t", ""},
        {"a", "•••"},
        {"abc", "•••"},
        {"abcd", "••••"},
        {"abcdefg", "•••••••"},
        {"abcdefgh", "ab…gh"},
        {"  abcdefgh\n", "ab…gh"},
        {"\u00A0abc\u2028", "•••"},
        {"пароль12", "па…12"},
        {"e\u0301e\u0301e\u0301e\u0301", "••••"},
        {"🔑🔑abcd🔐🔐", "🔑🔑…🔐🔐"},
    };
    for (const TextCase& c : cases) {
        EXPECT_EQ(DebugLog::mask(c.input), c.expected) << c.input;
    }
}

TEST(DebugLogTest, SensitiveKeysNameASecretInAnyCase) {
    for (const char* key : {"apiKey", "API_KEY", "x-api-key", "accessToken", "client_secret",
                            "Password", "Authorization", "bearer"}) {
        EXPECT_TRUE(DebugLog::isSensitiveKey(key)) << key;
    }
    for (const char* key : {"", "username", "key", "api key", "pass", "auth"}) {
        EXPECT_FALSE(DebugLog::isSensitiveKey(key)) << key;
    }
}

class DebugLogFileTest : public ::testing::Test {
  protected:
    std::filesystem::path file(const std::string& name = std::string(DebugLog::kEngineFileName)) {
        return home.paths().logsFolder() / name;
    }

    // The lines "[stamp] writer-line" + `padding` of both generations: each written line must be
    // there exactly once, whole.
    void expectEveryLineOnceInBothGenerations(const std::string& padding, int count) {
        std::set<std::string> seen;
        for (const auto& name : {"orvex_debug.old.log", "orvex_debug.log"}) {
            std::ifstream input(file(name));
            ASSERT_TRUE(input) << name;
            for (std::string line; std::getline(input, line);) {
                const std::string prefix = "[2026-01-01T00:00:00Z] ";
                ASSERT_EQ(line.rfind(prefix, 0), 0u) << line;
                ASSERT_TRUE(line.ends_with(padding)) << line;
                const std::string tag =
                    line.substr(prefix.size(), line.size() - prefix.size() - padding.size());
                EXPECT_TRUE(seen.insert(tag).second) << "repeated " << tag;
            }
        }
        EXPECT_EQ(seen.size(), static_cast<size_t>(count));
    }

    testing::TemporaryHome home;
    ManualClock clock;
    DebugLog log{home.paths(), clock};
};

TEST_F(DebugLogFileTest, AppendsStampedRedactedLinesInTheLogsFolder) {
    log.write("starting with password=hunter2secret");
    clock.advance(std::chrono::milliseconds(1500));
    log.write("second");
    EXPECT_EQ(readFile(file()),
              "[2026-01-01T00:00:00Z] starting with password=hu…et\n"
              "[2026-01-01T00:00:01Z] second\n");
}

TEST_F(DebugLogFileTest, ObserversSeeTheLinesAsWrittenAndAFileLessLogWritesNothing) {
    std::vector<std::string> seen;
    log.setLineObserver([&seen](std::string_view line) { seen.emplace_back(line); });
    log.write("token=abcdef123456");
    log.setWritesFile(false);
    log.write("only shown");
    EXPECT_EQ(seen, (std::vector<std::string>{"[2026-01-01T00:00:00Z] token=ab…56",
                                              "[2026-01-01T00:00:00Z] only shown"}));
    EXPECT_EQ(readFile(file()), "[2026-01-01T00:00:00Z] token=ab…56\n");
}

// The log keeps its file open between lines; a file moved away, deleted or replaced by someone
// else, even with its folder, must not swallow the next line.
TEST_F(DebugLogFileTest, TheNextLineFindsTheFileAfterItWasMovedDeletedOrReplaced) {
    const std::filesystem::path aside = home / "aside.log";
    const std::vector<std::pair<const char*, std::function<void()>>> cases{
        {"moved", [&] { std::filesystem::rename(file(), aside); }},
        {"deleted", [&] { std::filesystem::remove(file()); }},
        {"folder deleted", [&] { std::filesystem::remove_all(file().parent_path()); }},
        {"replaced",
         [&] {
             std::filesystem::remove(file());
             std::ofstream(file()) << "someone else's\n";
         }},
    };
    for (const auto& [name, change] : cases) {
        SCOPED_TRACE(name);
        log.write("before");
        change();
        log.write("after");
        EXPECT_TRUE(readFile(file()).ends_with("[2026-01-01T00:00:00Z] after\n"));
        EXPECT_EQ(readFile(file()).find("before"), std::string::npos);
        std::filesystem::remove(file());
    }
}

TEST_F(DebugLogFileTest, MovesAFileAboveTwoMillionBytesAsideBeforeWriting) {
    struct Case {
        std::string name;
        std::string previousName;
        std::uintmax_t size;
        bool rotated;
    };
    for (const Case& c : {Case{"orvex_debug.log", "orvex_debug.old.log", 2000000, false},
                          Case{"orvex_debug.log", "orvex_debug.old.log", 2000001, true},
                          Case{"trace.txt", "trace.old.log", 2000001, true}}) {
        createDirectories(file().parent_path());
        writeFileAtomically(file(c.name), std::string(c.size, 'x'));
        writeFileAtomically(file(c.previousName), "older generation\n");

        log.write("next", c.name);

        const std::string line = "[2026-01-01T00:00:00Z] next\n";
        if (c.rotated) {
            EXPECT_EQ(readFile(file(c.name)), line) << c.name;
            EXPECT_EQ(std::filesystem::file_size(file(c.previousName)), c.size) << c.name;
        } else {
            EXPECT_EQ(std::filesystem::file_size(file(c.name)), c.size + line.size());
            EXPECT_EQ(readFile(file(c.previousName)), "older generation\n");
        }
        std::filesystem::remove_all(file().parent_path());
    }
}

TEST_F(DebugLogFileTest, LinesWrittenFromSeveralThreadsStayWholeAcrossARotation) {
    // 4 × 1500 lines of about 400 bytes pass the rotation size once, so both generations must
    // together hold every line exactly once.
    constexpr int kThreads = 4;
    constexpr int kLines = 1500;
    const std::string padding(380, '.');
    std::vector<std::thread> threads;
    for (int thread = 0; thread < kThreads; ++thread) {
        threads.emplace_back([&, thread] {
            // Each thread has its own writer, as the engine and its workers do.
            const DebugLog writer(home.paths(), clock);
            for (int line = 0; line < kLines; ++line) {
                writer.write(std::to_string(thread) + "-" + std::to_string(line) + padding);
            }
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }

    expectEveryLineOnceInBothGenerations(padding, kThreads * kLines);
}

TEST_F(DebugLogFileTest, LinesAreWholeBoundedAndOwnerOnly) {
    // A file an older version left readable by others is tightened at the next line.
    createDirectories(file().parent_path());
    writeFileAtomically(file(), "");
    std::filesystem::permissions(file(), std::filesystem::perms(0644));
    const mode_t previousMask = ::umask(0);
    log.write("client\n[2026-01-01T00:00:00Z] forged line");
    log.write("fresh", "other.log");
    ::umask(previousMask);
    for (const auto& name : {std::string(DebugLog::kEngineFileName), std::string("other.log")}) {
        EXPECT_EQ(std::filesystem::status(file(name)).permissions(),
                  std::filesystem::perms::owner_read | std::filesystem::perms::owner_write)
            << name;
    }
    EXPECT_EQ(readFile(file()),
              "[2026-01-01T00:00:00Z] client\\x0A[2026-01-01T00:00:00Z] forged line\n");

    // Two 3 MB messages leave one small file, not two 3 MB generations.
    const std::string huge = "parameter text=" + std::string(3 * 1024 * 1024, 'v');
    log.write(huge);
    log.write(huge);
    EXPECT_FALSE(std::filesystem::exists(file("orvex_debug.old.log")));
    EXPECT_LT(std::filesystem::file_size(file()), 3 * (LogText::kMaxBytes + 200));
}

TEST_F(DebugLogFileTest, ProcessesSharingTheFolderRotateOnceAndLoseNoLine) {
    // Daemons with different data homes share one log folder: three processes write past the
    // rotation size together, and the two generations hold every line exactly once.
    constexpr int kProcesses = 3;
    constexpr int kLines = 1800;
    const std::string padding(380, '.');
    std::vector<pid_t> children;
    for (int process = 0; process < kProcesses; ++process) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            const DebugLog writer(home.paths(), clock);
            for (int line = 0; line < kLines; ++line) {
                writer.write(std::to_string(process) + "-" + std::to_string(line) + padding);
            }
            ::_exit(0);
        }
        children.push_back(child);
    }
    for (const pid_t child : children) {
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    expectEveryLineOnceInBothGenerations(padding, kProcesses * kLines);
}

TEST(DebugLogTest, WithoutAUsableLogFolderItWritesUnderTheTemporaryDirectory) {
    EXPECT_EQ(DebugLog(std::filesystem::path()).folder(),
              std::filesystem::temp_directory_path() / "Logs" / "OrvexPro");
    EXPECT_EQ(DebugLog(std::filesystem::path("relative")).folder(),
              std::filesystem::temp_directory_path() / "Logs" / "OrvexPro");
}

TEST(DebugLogTest, AFolderThatCannotBeCreatedLosesTheLineQuietly) {
    testing::TemporaryHome home;
    writeFileAtomically(home / "plain-file", "not a folder");
    const DebugLog log(home / "plain-file" / "Logs");
    EXPECT_NO_THROW(log.write("lost"));
    EXPECT_FALSE(std::filesystem::exists(home / "plain-file" / "Logs"));
}

}  // namespace
}  // namespace orvex
