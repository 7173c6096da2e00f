#pragma once

#include <cstddef>
#include <filesystem>
#include <string>

namespace orvex {

// An open file descriptor, closed when this goes. Owned by one thread at a time.
class OpenFile {
  public:
    explicit OpenFile(int fd) : fd_(fd) {}
    ~OpenFile();
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;

    int get() const { return fd_; }

  private:
    int fd_;
};

// Reads the rest of `file` (opened from `path`, which names it in errors) until its end.
// Throws FileError with the system's reason, and with EFBIG once more than `maxBytes` came:
// a pipe has no size to check first, and a file may grow while it is read.
std::string readToEnd(const OpenFile& file, const std::filesystem::path& path,
                      std::size_t maxBytes);

}  // namespace orvex
