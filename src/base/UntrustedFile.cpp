#include "base/UntrustedFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "base/AtomicFile.h"

namespace orvex {
namespace {

class Descriptor {
  public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }

  private:
    int fd_;
};

}  // namespace

std::string readUntrustedFile(const std::filesystem::path& path, std::size_t maxBytes) {
    // Non-blocking, so that opening a named pipe with no writer cannot hang; the type check
    // below refuses it before anything is read.
    Descriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY));
    if (fd.get() < 0) {
        throw FileError(path, "open", errno);
    }
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0) {
        throw FileError(path, "read", errno);
    }
    if (!S_ISREG(info.st_mode)) {
        throw FileError(path, "read", EINVAL);
    }
    if (static_cast<std::size_t>(info.st_size) > maxBytes) {
        throw FileError(path, "read", EFBIG);
    }
    // The size is checked again while reading: the file may grow after fstat.
    std::string contents;
    char buffer[64 * 1024];
    for (;;) {
        const ssize_t count = ::read(fd.get(), buffer, sizeof buffer);
        if (count < 0) {
            if (errno == EINTR) {
                continue;
            }
            throw FileError(path, "read", errno);
        }
        if (count == 0) {
            return contents;
        }
        if (contents.size() + static_cast<std::size_t>(count) > maxBytes) {
            throw FileError(path, "read", EFBIG);
        }
        contents.append(buffer, static_cast<std::size_t>(count));
    }
}

}  // namespace orvex
