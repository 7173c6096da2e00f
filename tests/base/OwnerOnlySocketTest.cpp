#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "base/AtomicFile.h"
#include "base/OwnerOnlySocket.h"
#include "support/TemporaryHome.h"

namespace orvex {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using testing::TemporaryHome;

mode_t modeOf(const fs::path& path) {
    struct stat info {};
    EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
    return info.st_mode & 07777;
}

bool canConnect(const fs::path& path) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof(address.sun_path) - 1);
    const bool connected =
        ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0;
    ::close(fd);
    return connected;
}

TEST(OwnerOnlySocketTest, FoldersAreMadeOrTightenedToTheirOwnerAlone) {
    TemporaryHome home;
    prepareOwnerOnlyFolder(home / "new" / "support");
    EXPECT_EQ(modeOf(home / "new" / "support"), 0700u);

    fs::create_directories(home / "loose");
    ::chmod((home / "loose").c_str(), 0755);
    prepareOwnerOnlyFolder(home / "loose");
    EXPECT_EQ(modeOf(home / "loose"), 0700u);
}

TEST(OwnerOnlySocketTest, FoldersThatAreNotTheUsersOwnAreRefused) {
    TemporaryHome home;
    fs::create_directories(home / "real");
    fs::create_symlink(home / "real", home / "link");
    writeFileAtomically(home / "file", "x");
    for (const fs::path& path : {home / "link", home / "file"}) {
        EXPECT_THROW(prepareOwnerOnlyFolder(path), OwnerOnlySocketError) << path;
    }
    if (::geteuid() == 0) {
        // Only the superuser can hand a folder to someone else.
        fs::create_directories(home / "theirs");
        ASSERT_EQ(::chown((home / "theirs").c_str(), 65534, 65534), 0);
        try {
            prepareOwnerOnlyFolder(home / "theirs");
            ADD_FAILURE() << "a folder of another user was taken";
        } catch (const OwnerOnlySocketError& error) {
            EXPECT_THAT(error.what(), HasSubstr("is not a folder of the user running"));
        }
    }
}

TEST(OwnerOnlySocketTest, SocketsListenOwnerOnlyAndOverlongPathsAreRefused) {
    TemporaryHome home;
    prepareOwnerOnlyFolder(home / "s");
    const int fd = listenOwnerOnly(home / "s" / "a.sock", 4);
    EXPECT_EQ(modeOf(home / "s" / "a.sock"), 0600u);
    EXPECT_TRUE(canConnect(home / "s" / "a.sock"));
    ::close(fd);

    const fs::path tooLong = home / "s" / (std::string(120, 'x') + ".sock");
    try {
        listenOwnerOnly(tooLong, 4);
        ADD_FAILURE() << "an overlong path was accepted";
    } catch (const OwnerOnlySocketError& error) {
        EXPECT_THAT(error.what(), HasSubstr("too long"));
    }
    EXPECT_FALSE(fs::exists(tooLong));
    // A path already taken is refused and left alone.
    EXPECT_THROW(listenOwnerOnly(home / "s" / "a.sock", 4), OwnerOnlySocketError);
    EXPECT_TRUE(fs::exists(home / "s" / "a.sock"));
}

}  // namespace
}  // namespace orvex
