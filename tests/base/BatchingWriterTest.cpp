#include <gtest/gtest.h>

#include <condition_variable>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "base/BatchingWriter.h"

namespace orvex {
namespace {

// Lines from several threads arrive whole, each thread's in its own order, and flush() returns
// only once everything appended before it is out.
TEST(BatchingWriterTest, LinesFromManyThreadsArriveWholeAndInOrder) {
    std::string out;
    std::size_t batches = 0;
    {
        BatchingWriter writer("test.writer", [&](std::string_view batch) {
            out.append(batch);
            ++batches;
        });
        std::vector<std::thread> threads;
        for (int thread = 0; thread < 4; ++thread) {
            threads.emplace_back([&writer, thread] {
                for (int line = 0; line < 1000; ++line) {
                    writer.append(std::to_string(thread) + " " + std::to_string(line), true);
                }
            });
        }
        for (auto& thread : threads) {
            thread.join();
        }
        writer.flush();
        EXPECT_EQ(writer.pendingBytes(), 0u);
        std::istringstream lines(out);
        std::map<int, int> next;
        int count = 0;
        for (std::string line; std::getline(lines, line); ++count) {
            std::istringstream fields(line);
            int thread = -1, number = -1;
            fields >> thread >> number;
            ASSERT_EQ(number, next[thread]) << line;
            ++next[thread];
        }
        EXPECT_EQ(count, 4000);
    }
    EXPECT_LE(batches, 4000u);
}

// While the writer is held up, what is appended waits, is counted, and leaves in one batch;
// the destructor writes what is still pending.
TEST(BatchingWriterTest, WhatArrivesDuringAWriteLeavesTogetherAndNothingIsLostAtTheEnd) {
    std::mutex mutex;
    std::condition_variable changed;
    bool holding = false;
    bool release = false;
    std::vector<std::string> batches;
    {
        BatchingWriter writer("test.writer", [&](std::string_view batch) {
            std::unique_lock lock(mutex);
            batches.emplace_back(batch);
            if (batches.size() == 1) {
                holding = true;
                changed.notify_all();
                changed.wait(lock, [&] { return release; });
            }
        });
        writer.append("first", true);
        {
            std::unique_lock lock(mutex);
            changed.wait(lock, [&] { return holding; });
        }
        writer.append("second", true);
        writer.append("third");
        EXPECT_EQ(writer.pendingBytes(), 6u + 7u + 5u);
        {
            std::lock_guard lock(mutex);
            release = true;
        }
        changed.notify_all();
        writer.waitUntilPendingAtMost(0);
        writer.append("last");
    }
    ASSERT_EQ(batches.size(), 3u);
    EXPECT_EQ(batches[0], "first\n");
    EXPECT_EQ(batches[1], "second\nthird");
    EXPECT_EQ(batches[2], "last");
}

// What is appended while held leaves in one write once released; a flush while held still
// gets its text written rather than waiting for the release.
TEST(BatchingWriterTest, HeldTextLeavesInOneWriteAndAFlushDoesNotWaitForTheRelease) {
    std::mutex mutex;
    std::vector<std::string> batches;
    BatchingWriter writer("test.writer", [&](std::string_view batch) {
        std::lock_guard lock(mutex);
        batches.emplace_back(batch);
    });
    writer.hold();
    for (const char* line : {"one", "two", "three"}) {
        writer.append(line, true);
    }
    writer.release();
    writer.flush();
    writer.hold();
    writer.append("four", true);
    writer.flush();
    writer.append("five", true);
    writer.release();
    writer.flush();
    std::lock_guard lock(mutex);
    EXPECT_EQ(batches, (std::vector<std::string>{"one\ntwo\nthree\n", "four\n", "five\n"}));
}

}  // namespace
}  // namespace orvex
