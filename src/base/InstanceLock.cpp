#include "base/InstanceLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace orvex {

namespace {

std::string readHolder(int fd) {
    char buffer[32] = {};
    const ssize_t count = ::pread(fd, buffer, sizeof(buffer) - 1, 0);
    std::string pid(buffer, count > 0 ? static_cast<size_t>(count) : 0);
    if (pid.empty() || pid.find_first_not_of("0123456789") != std::string::npos) {
        return "";
    }
    return pid;
}

}  // namespace

InstanceLock::InstanceLock(const std::filesystem::path& file) {
    fd_ = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd_ < 0) {
        throw InstanceLockError("cannot open " + file.string() + ": " + std::strerror(errno));
    }
    if (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        const std::string holder = readHolder(fd_);
        ::close(fd_);
        fd_ = -1;
        if (error == EWOULDBLOCK) {
            throw InstanceLockError("another orvexd" +
                                    (holder.empty() ? std::string() : " (pid " + holder + ")") +
                                    " already serves this data home (" + file.string() + ")");
        }
        throw InstanceLockError("cannot lock " + file.string() + ": " + std::strerror(error));
    }
    const std::string pid = std::to_string(::getpid());
    if (::ftruncate(fd_, 0) != 0 ||
        ::pwrite(fd_, pid.data(), pid.size(), 0) != static_cast<ssize_t>(pid.size())) {
        // The pid is only for messages; the lock itself is what keeps others out.
    }
}

InstanceLock::~InstanceLock() {
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

}  // namespace orvex
