#include "base/InstanceLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace orvex {

namespace {

struct Holder {
    std::string pid;
    std::string what;
};

// The pid and role the holder wrote; either is empty when the file does not say.
Holder readHolder(int fd) {
    char buffer[128] = {};
    const ssize_t count = ::pread(fd, buffer, sizeof(buffer) - 1, 0);
    const std::string text(buffer, count > 0 ? static_cast<size_t>(count) : 0);
    const size_t lineEnd = text.find('\n');
    Holder holder{text.substr(0, lineEnd), ""};
    if (holder.pid.empty() || holder.pid.find_first_not_of("0123456789") != std::string::npos) {
        holder.pid.clear();
    }
    if (lineEnd != std::string::npos) {
        holder.what = text.substr(lineEnd + 1);
        holder.what = holder.what.substr(0, holder.what.find('\n'));
    }
    return holder;
}

std::string refusal(const Holder& holder, const std::filesystem::path& file) {
    const std::string pid = holder.pid.empty() ? std::string() : " (pid " + holder.pid + ")";
    if (holder.what.empty() || holder.what == InstanceLock::kDaemonHolder) {
        return "another orvexd" + pid + " already serves this data home (" + file.string() + ")";
    }
    return holder.what + pid + " is changing this data home's document (" + file.string() +
           "); try again once it is done";
}

}  // namespace

InstanceLock::InstanceLock(const std::filesystem::path& file, std::string holder) {
    fd_ = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd_ < 0) {
        throw InstanceLockError("cannot open " + file.string() + ": " + std::strerror(errno));
    }
    if (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        const Holder current = readHolder(fd_);
        ::close(fd_);
        fd_ = -1;
        if (error == EWOULDBLOCK) {
            throw InstanceLockError(refusal(current, file));
        }
        throw InstanceLockError("cannot lock " + file.string() + ": " + std::strerror(error));
    }
    const std::string contents = std::to_string(::getpid()) + "\n" + holder + "\n";
    if (::ftruncate(fd_, 0) != 0 || ::pwrite(fd_, contents.data(), contents.size(), 0) !=
                                        static_cast<ssize_t>(contents.size())) {
        // The pid is only for messages; the lock itself is what keeps others out.
    }
}

InstanceLock::~InstanceLock() {
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

}  // namespace orvex
