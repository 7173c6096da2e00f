// A save that cannot finish (the disk fills up, the process is killed in the middle) must leave
// the document file either as it was or as it was meant to become, never torn.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "base/AtomicFile.h"
#include "persistence/DataPersistence.h"
#include "support/TemporaryHome.h"

namespace orvex {
namespace {

namespace fs = std::filesystem;

// A document big enough that writing it takes many write calls.
DataStore documentNamed(const std::string& name, int shortcuts) {
    DataStore store;
    for (int index = 1; index <= shortcuts; ++index) {
        Shortcut shortcut;
        shortcut.id = static_cast<EntityID>(index);
        shortcut.name = name + " " + std::to_string(index) + std::string(200, 'x');
        store.shortcuts.push_back(shortcut);
    }
    return store;
}

DataDirectories directoriesIn(const testing::TemporaryHome& home) {
    DataDirectories directories;
    directories.active = home / "Orvex2";
    directories.local = home / "Orvex2";
    return directories;
}

// Runs `body` in a child process and returns its exit status (or minus the signal that ended it).
template <typename Body>
int inChild(Body body) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::_exit(body());
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
}

TEST(SaveInterruptionTest, AFullDiskFailsTheSaveAndKeepsTheOldFile) {
    testing::TemporaryHome home;
    const DataPersistence persistence(directoriesIn(home));
    const DataStore old = documentNamed("Old", 3);
    persistence.save(old);
    const std::string before = readFile(home / "Orvex2" / "DataStore.json");

    // A file-size limit makes every write past it fail as a full disk does, in a child so that
    // the limit stays there.
    const int status = inChild([&] {
        ::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{4096, 4096};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        try {
            persistence.save(documentNamed("New", 100));
        } catch (const FileError&) {
            return 0;
        }
        return 1;
    });
    EXPECT_EQ(status, 0) << "the save should have failed with a file error";
    EXPECT_EQ(readFile(home / "Orvex2" / "DataStore.json"), before);
    EXPECT_EQ(persistence.load(), old);
}

TEST(SaveInterruptionTest, AKilledWriterLeavesTheOldOrTheNewDocument) {
    testing::TemporaryHome home;
    const DataPersistence persistence(directoriesIn(home));
    const DataStore first = documentNamed("First", 400);
    const DataStore second = documentNamed("Second", 300);
    persistence.save(first);

    // The writer saves the two documents in turn and reports each save on a pipe; it is killed
    // after a different number of saves each round, so the kill lands at different points.
    for (int round = 0; round < 6; ++round) {
        SCOPED_TRACE(round);
        int progress[2];
        ASSERT_EQ(::pipe(progress), 0);
        const pid_t writer = ::fork();
        if (writer == 0) {
            ::close(progress[0]);
            for (int save = 0;; ++save) {
                persistence.save(save % 2 == 0 ? second : first);
                const char tick = 1;
                if (::write(progress[1], &tick, 1) != 1) {
                    ::_exit(1);
                }
            }
        }
        ::close(progress[1]);
        char tick = 0;
        for (int seen = 0; seen < round + 1; ++seen) {
            ASSERT_EQ(::read(progress[0], &tick, 1), 1);
        }
        ::kill(writer, SIGKILL);
        ::waitpid(writer, nullptr, 0);
        ::close(progress[0]);

        const auto loaded = persistence.load();
        ASSERT_TRUE(loaded.has_value()) << "the document file was torn";
        EXPECT_TRUE(*loaded == first || *loaded == second);
    }
}

}  // namespace
}  // namespace orvex
