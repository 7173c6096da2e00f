#include "base/AtomicFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace orvex {

namespace {

// Closes a descriptor and removes the temporary file unless the write went through.
class TemporaryFile {
  public:
    explicit TemporaryFile(const std::filesystem::path& target) {
        pattern_ =
            (target.parent_path() / ("." + target.filename().string() + ".tmp-XXXXXX")).string();
        std::vector<char> buffer(pattern_.begin(), pattern_.end());
        buffer.push_back('\0');
        fd_ = ::mkostemp(buffer.data(), O_CLOEXEC);
        if (fd_ < 0) {
            throw FileError(target, "create a temporary file for", errno);
        }
        pattern_.assign(buffer.data());
    }
    ~TemporaryFile() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
        if (!committed_) {
            ::unlink(pattern_.c_str());
        }
    }
    int fd() const { return fd_; }
    const std::string& path() const { return pattern_; }
    int close() {
        const int result = ::close(fd_);
        fd_ = -1;
        return result;
    }
    void commit() { committed_ = true; }

  private:
    std::string pattern_;
    int fd_ = -1;
    bool committed_ = false;
};

void writeAll(int fd, std::string_view contents, const std::filesystem::path& target) {
    const char* data = contents.data();
    size_t remaining = contents.size();
    while (remaining > 0) {
        const ssize_t written = ::write(fd, data, remaining);
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            throw FileError(target, "write", errno);
        }
        data += written;
        remaining -= static_cast<size_t>(written);
    }
}

void syncFolder(const std::filesystem::path& folder) {
    // Makes the rename itself durable; a folder that cannot be opened for this is not an error
    // of the write, which has already succeeded.
    const int fd =
        ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

}  // namespace

FileError::FileError(const std::filesystem::path& path, const std::string& action, int errorNumber)
    : std::runtime_error("Could not " + action + " " + path.string() + ": " +
                         std::strerror(errorNumber)),
      path_(path),
      errorNumber_(errorNumber) {}

void writeFileAtomically(const std::filesystem::path& path, std::string_view contents,
                         std::filesystem::perms permissions) {
    TemporaryFile temporary(path);
    if (::fchmod(temporary.fd(), static_cast<mode_t>(permissions)) != 0) {
        throw FileError(path, "set the permissions of", errno);
    }
    writeAll(temporary.fd(), contents, path);
    if (::fsync(temporary.fd()) != 0) {
        throw FileError(path, "flush", errno);
    }
    if (temporary.close() != 0) {
        throw FileError(path, "close", errno);
    }
    if (::rename(temporary.path().c_str(), path.c_str()) != 0) {
        throw FileError(path, "replace", errno);
    }
    temporary.commit();
    syncFolder(path.parent_path());
}

void createDirectories(const std::filesystem::path& path, std::filesystem::perms permissions) {
    if (path.empty()) {
        return;
    }
    std::error_code error;
    if (std::filesystem::is_directory(path, error)) {
        return;
    }
    createDirectories(path.parent_path(), permissions);
    if (::mkdir(path.c_str(), static_cast<mode_t>(permissions)) != 0) {
        if (errno == EEXIST && std::filesystem::is_directory(path, error)) {
            return;  // Another process made it in the meantime.
        }
        throw FileError(path, "create the folder", errno);
    }
    // mkdir applies the umask; the folder must have exactly the permissions asked for.
    if (::chmod(path.c_str(), static_cast<mode_t>(permissions)) != 0) {
        throw FileError(path, "set the permissions of", errno);
    }
}

std::string readFile(const std::filesystem::path& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        throw FileError(path, "open", errno);
    }
    std::string contents;
    char buffer[65536];
    while (true) {
        const ssize_t count = ::read(fd, buffer, sizeof buffer);
        if (count < 0) {
            if (errno == EINTR) {
                continue;
            }
            const int error = errno;
            ::close(fd);
            throw FileError(path, "read", error);
        }
        if (count == 0) {
            break;
        }
        contents.append(buffer, static_cast<size_t>(count));
    }
    ::close(fd);
    return contents;
}

}  // namespace orvex
