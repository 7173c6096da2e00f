#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <optional>
#include <string>

#include "base/InstanceLock.h"
#include "support/TemporaryHome.h"

namespace orvex {
namespace {

TEST(InstanceLockTest, ASecondHolderIsRefusedUntilTheFirstLetsGo) {
    testing::TemporaryHome home;
    const auto file = home / "orvexd.lock";
    std::optional<InstanceLock> first(std::in_place, file);
    struct stat info {};
    ASSERT_EQ(::stat(file.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    try {
        InstanceLock second(file);
        FAIL() << "a second lock was granted";
    } catch (const InstanceLockError& error) {
        EXPECT_EQ(std::string(error.what()), "another orvexd (pid " + std::to_string(::getpid()) +
                                                 ") already serves this data home (" +
                                                 file.string() + ")");
    }
    first.reset();
    EXPECT_NO_THROW(InstanceLock again(file));
}

// A command that edits the document while no daemon runs holds the same lock; whoever is refused
// is told which command holds it, so that a daemon refused for a moment is not taken for a twin.
TEST(InstanceLockTest, RefusalNamesTheCommandThatHoldsTheLock) {
    testing::TemporaryHome home;
    const auto file = home / "OrvexPro.instance.lock";
    InstanceLock command(file, "orvex import");
    try {
        InstanceLock daemon(file);
        FAIL() << "a second lock was granted";
    } catch (const InstanceLockError& error) {
        EXPECT_EQ(std::string(error.what()), "orvex import (pid " + std::to_string(::getpid()) +
                                                 ") is changing this data home's document (" +
                                                 file.string() + "); try again once it is done");
    }
}

}  // namespace
}  // namespace orvex
