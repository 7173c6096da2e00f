#include "base/OpenFile.h"

#include <unistd.h>

#include <cerrno>

#include "base/AtomicFile.h"

namespace orvex {

OpenFile::~OpenFile() {
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

std::string readToEnd(const OpenFile& file, const std::filesystem::path& path,
                      std::size_t maxBytes) {
    std::string contents;
    char buffer[64 * 1024];
    for (;;) {
        const ssize_t count = ::read(file.get(), buffer, sizeof buffer);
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
