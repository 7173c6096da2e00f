/*
 * Captures what SystemLog emits through a sink, first from one Logger and then from four threads
 * writing at once.
 */
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "base/SystemLog.h"

namespace orvex {
namespace {

TEST(SystemLogTest, LinesCarryTheComponentPrefixAndStayWholeAcrossThreads) {
    std::vector<std::string> lines;
    // Four threads end up appending to this plain vector, so the sink has to be called for one
    // line at a time.
    SystemLog::setSink([&](std::string_view line) { lines.emplace_back(line); });
    const Logger logger("ChannelManager");
    logger.log("Started (2 channel(s) enabled)");
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([t] {
            for (int i = 0; i < 50; ++i) {
                SystemLog::write("CloudSync", "thread " + std::to_string(t));
            }
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    SystemLog::setSink(nullptr);
    // One line from the logger and 4 x 50 from the threads.
    ASSERT_EQ(lines.size(), 201u);
    EXPECT_EQ(lines[0], "[ChannelManager] Started (2 channel(s) enabled)");
    for (size_t i = 1; i < lines.size(); ++i) {
        EXPECT_EQ(lines[i].rfind("[CloudSync] thread ", 0), 0u) << lines[i];
    }
}

}  // namespace
}  // namespace orvex
