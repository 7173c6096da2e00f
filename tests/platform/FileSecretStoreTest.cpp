/*
 * Exercises a secret store that keeps its items in one file, addressed by service and account.
 * Each test works in its own temporary home and judges the store both by what it returns and by
 * what is on disk: permissions, leftover files and exact contents. The tests hold it to three
 * rules: a failed operation changes nothing already stored, an error message does not quote a
 * secret, and simultaneous writes do not overwrite each other's items.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "base/AtomicFile.h"
#include "platform/linux/FileSecretStore.h"
#include "support/TemporaryHome.h"

namespace orvex {
namespace {

// Masks the file type out of st_mode, so a regular file with mode 0100600 gives 0600. If stat()
// fails, the test is marked failed but goes on with the zeroed struct, and the result is 0.
mode_t modeOf(const std::filesystem::path& path) {
    struct stat info {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
    return info.st_mode & 0777;
}

TEST(FileSecretStoreTest, KeepsItemsByServiceAndAccountAcrossInstances) {
    testing::TemporaryHome home;
    const auto file = FileSecretStore::defaultFile(home.paths());
    {
        // The inner scope destroys this store before the next one opens, so the later reads can
        // only be answered from the file.
        FileSecretStore store(file);
        EXPECT_EQ(store.backendName(), "file");
        EXPECT_FALSE(store.read("svc", "a"));
        store.write("svc", "a", "one");
        store.write("svc", "a", "two");
        // An accented letter in UTF-8 and a line break must come back byte for byte.
        store.write("svc", "b", "b\xC3\xA9\n");
        store.write("other", "a", "x");
    }
    FileSecretStore reopened(file);
    EXPECT_EQ(reopened.read("svc", "a"), "two");
    EXPECT_EQ(reopened.read("svc", "b"), "b\xC3\xA9\n");
    EXPECT_EQ(reopened.read("other", "a"), "x");
    EXPECT_TRUE(reopened.remove("svc", "a"));
    // The result of remove() tells whether there was an item, so a repeated removal and an unknown
    // service both give false rather than an error.
    EXPECT_FALSE(reopened.remove("svc", "a"));
    EXPECT_FALSE(reopened.remove("nobody", "a"));
    EXPECT_FALSE(reopened.read("svc", "a"));
    EXPECT_EQ(reopened.read("svc", "b"), "b\xC3\xA9\n");
}

TEST(FileSecretStoreTest, FileIsOwnerOnlyInAnOwnerOnlyFolder) {
    testing::TemporaryHome home;
    const auto file = FileSecretStore::defaultFile(home.paths());
    // A permissive umask must not widen what the store creates.
    const mode_t previous = ::umask(0);
    // With a umask of 0 the system takes no bits away, so the modes checked below are exactly
    // those the store asked for. The umask belongs to the whole process and is put back after the
    // writes.
    FileSecretStore store(file);
    store.write("svc", "a", "one");
    // The second write meets an existing file, so the owner-only mode has to survive an update as
    // well as the first creation.
    store.write("svc", "a", "two");
    ::umask(previous);

    EXPECT_EQ(file.parent_path(), home.paths().supportFolder());
    EXPECT_EQ(modeOf(file), 0600u);
    EXPECT_EQ(modeOf(file.parent_path()), 0700u);
    // Only the file itself is left in the folder: no temporary copies lie around.
    size_t entries = 0;
    for ([[maybe_unused]] const auto& entry :
         std::filesystem::directory_iterator(file.parent_path())) {
        ++entries;
    }
    EXPECT_EQ(entries, 1u);
}

TEST(FileSecretStoreTest, NothingStoredLeavesNoFileBehind) {
    testing::TemporaryHome home;
    const auto file = FileSecretStore::defaultFile(home.paths());
    FileSecretStore store(file);
    EXPECT_FALSE(store.read("svc", "a"));
    EXPECT_FALSE(store.remove("svc", "a"));
    EXPECT_FALSE(std::filesystem::exists(file));
}

TEST(FileSecretStoreTest, DamagedFileIsReportedAndNeverReplaced) {
    const std::string damaged[] = {
        "{\"svc\": {\"a\": \"hunter2\"",      // cut short
        "[\"hunter2\"]",                      // not an object
        "{\"svc\": \"hunter2\"}",             // a service without accounts
        "{\"svc\": {\"a\": [\"hunter2\"]}}",  // a value that is not text
        "",
    };
    for (const auto& contents : damaged) {
        SCOPED_TRACE(contents);
        testing::TemporaryHome home;
        const auto file = home / "secrets.json";
        writeFileAtomically(file, contents, kOwnerReadWrite);
        FileSecretStore store(file);

        // Writing and removing must fail just as reading does: starting afresh over a damaged file
        // would destroy the secrets still in it.
        const std::vector<std::function<void()>> operations = {
            [&] { store.read("svc", "a"); },
            [&] { store.write("svc", "b", "new"); },
            [&] { store.remove("svc", "a"); },
        };
        for (const auto& operation : operations) {
            try {
                operation();
                // ADD_FAILURE() records the failure and continues, where FAIL() would return and
                // leave the remaining operations and contents untried.
                ADD_FAILURE() << "a damaged file must be reported";
            } catch (const SecretStoreError& error) {
                // The damaged text holds the secret itself, so a message that repeated the
                // unreadable input would leak it.
                EXPECT_EQ(std::string(error.what()).find("hunter2"), std::string::npos);
            }
        }
        EXPECT_EQ(readFile(file), contents);
    }
}

TEST(FileSecretStoreTest, TextThatIsNotUtf8IsRefusedWithoutQuotingIt) {
    testing::TemporaryHome home;
    const auto file = home / "secrets.json";
    FileSecretStore store(file);
    store.write("svc", "a", "kept");
    try {
        // The byte 0xFF cannot occur in UTF-8, so this value has no valid form as JSON text.
        store.write("svc", "b", "hunter\xFF");
        FAIL() << "the value must be refused";
    } catch (const SecretStoreError& error) {
        EXPECT_EQ(std::string(error.what()).find("hunter"), std::string::npos);
    }
    // The refused write leaves the earlier item readable and stores no part of the new one.
    EXPECT_EQ(store.read("svc", "a"), "kept");
    EXPECT_FALSE(store.read("svc", "b"));
}

TEST(FileSecretStoreTest, ConcurrentWritersLoseNoItem) {
    testing::TemporaryHome home;
    // One store is shared by all threads. Its items live in a single file, so two writers that
    // both started from the same old contents would lose one of the additions.
    FileSecretStore store(home / "secrets.json");
    constexpr int kThreads = 4;
    constexpr int kPerThread = 10;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&store, t] {
            for (int i = 0; i < kPerThread; ++i) {
                // Each thread writes its own accounts, such as "2-7" for item 7 of thread 2, so
                // all 40 must be found after the joins.
                store.write("svc", std::to_string(t) + "-" + std::to_string(i), "v");
            }
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    for (int t = 0; t < kThreads; ++t) {
        for (int i = 0; i < kPerThread; ++i) {
            EXPECT_EQ(store.read("svc", std::to_string(t) + "-" + std::to_string(i)), "v");
        }
    }
}

}  // namespace
}  // namespace orvex
