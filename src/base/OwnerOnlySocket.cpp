#include "base/OwnerOnlySocket.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <system_error>

namespace orvex {

namespace {

OwnerOnlySocketError errnoError(const std::string& what, int error) {
    return OwnerOnlySocketError(what + ": " + std::strerror(error));
}

}  // namespace

void prepareOwnerOnlyFolder(const std::filesystem::path& folder) {
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error) {
        throw OwnerOnlySocketError("cannot create " + folder.string() + ": " + error.message());
    }
    struct stat info {};
    if (::lstat(folder.c_str(), &info) != 0) {
        throw errnoError("cannot inspect " + folder.string(), errno);
    }
    if (!S_ISDIR(info.st_mode) || info.st_uid != ::geteuid()) {
        throw OwnerOnlySocketError(folder.string() +
                                   " is not a folder of the user running this program");
    }
    if ((info.st_mode & 07777) != 0700 && ::chmod(folder.c_str(), 0700) != 0) {
        throw errnoError("cannot restrict " + folder.string(), errno);
    }
}

int listenOwnerOnly(const std::filesystem::path& path, int backlog) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string& text = path.native();
    if (text.empty() || text.size() >= sizeof(address.sun_path)) {
        throw OwnerOnlySocketError("the socket path is too long: " + text);
    }
    std::memcpy(address.sun_path, text.c_str(), text.size() + 1);

    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        throw errnoError("cannot create a socket for " + text, errno);
    }
    const mode_t previousMask = ::umask(077);
    const int bound = ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address));
    const int bindError = errno;
    ::umask(previousMask);
    if (bound != 0) {
        ::close(fd);
        throw errnoError("cannot listen on " + text, bindError);
    }
    if (::chmod(text.c_str(), 0600) != 0 || ::listen(fd, backlog) != 0) {
        const int error = errno;
        ::close(fd);
        ::unlink(text.c_str());
        throw errnoError("cannot listen on " + text, error);
    }
    return fd;
}

bool waitForConnection(int listenFd, int wakeFd) {
    for (;;) {
        pollfd fds[2] = {{listenFd, POLLIN, 0}, {wakeFd, POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        if (fds[1].revents != 0) {
            return false;
        }
        if ((fds[0].revents & POLLIN) != 0) {
            return true;
        }
    }
}

}  // namespace orvex
