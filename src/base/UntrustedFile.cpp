#include "base/UntrustedFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "base/AtomicFile.h"
#include "base/OpenFile.h"

namespace orvex {

std::string readUntrustedFile(const std::filesystem::path& path, std::size_t maxBytes) {
    // Non-blocking, so that opening a named pipe with no writer cannot hang; the type check
    // below refuses it before anything is read.
    OpenFile fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY));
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
    return readToEnd(fd, path, maxBytes);
}

}  // namespace orvex
