/*
 * Writes files by replacing them in one step, and prepares the folders they live in. A
 * TemporaryFile object owns both the descriptor and the name on disk, so an exception before the
 * rename removes the half-written file. The order is fixed: permissions, bytes, fsync, close,
 * rename, then a sync of the folder. A failed step up to the rename surfaces as FileError with
 * that call's errno, while the folder sync and the cleanup of stale files stay silent.
 */
#include "base/AtomicFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace orvex {

namespace {

// The name of every temporary file written for `target`, up to the random part mkostemp adds.
std::string temporaryPrefix(const std::filesystem::path& target) {
    // For settings.json this gives ".settings.json.tmp-". removeStaleTemporaryFiles recognises
    // leftovers by the same prefix, so both sides must keep using this function.
    return "." + target.filename().string() + ".tmp-";
}

// Closes a descriptor and removes the temporary file unless the write went through.
class TemporaryFile {
  public:
    explicit TemporaryFile(const std::filesystem::path& target) {
        // The file must sit in the target's own folder, because rename cannot move a file across
        // file systems.
        pattern_ = (target.parent_path() / (temporaryPrefix(target) + "XXXXXX")).string();
        std::vector<char> buffer(pattern_.begin(), pattern_.end());
        buffer.push_back('\0');
        fd_ = ::mkostemp(buffer.data(), O_CLOEXEC);
        if (fd_ < 0) {
            throw FileError(target, "create a temporary file for", errno);
        }
        // mkostemp replaced the six X's in the buffer with the name it chose; path() and the
        // unlink need that name, not the pattern.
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
        // Cleared even when close fails, so that the destructor does not close a number that may
        // by then belong to another file.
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
        // write may take only a part: of 10000 bytes it might accept 4096, and the loop goes on
        // with the other 5904. Empty contents skip the loop and leave an empty file.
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
    // mkostemp creates the file for its owner alone; fchmod sets the exact mode, untouched by the
    // umask, before the target's name points at it.
    if (::fchmod(temporary.fd(), static_cast<mode_t>(permissions)) != 0) {
        throw FileError(path, "set the permissions of", errno);
    }
    writeAll(temporary.fd(), contents, path);
    // Flushed before the rename, or a crash could leave the target's name on a file whose bytes
    // never reached the disk.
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
    // Parents come first: for a/b/c with only a present, b is made and then c. The recursion stops
    // at an existing folder or at the empty parent of a relative path.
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

void createPrivateFolder(const std::filesystem::path& path) {
    createDirectories(path, kOwnerOnlyFolder);
    struct stat status {};
    // Only a folder of this user is tightened; someone else's would refuse anyway.
    if (::stat(path.c_str(), &status) == 0 && status.st_uid == ::geteuid() &&
        (status.st_mode & 07777) != static_cast<mode_t>(kOwnerOnlyFolder) &&
        ::chmod(path.c_str(), static_cast<mode_t>(kOwnerOnlyFolder)) != 0) {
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
            // Saved first, since close may overwrite errno.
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

size_t removeStaleTemporaryFiles(const std::filesystem::path& path,
                                 std::filesystem::file_time_type::duration olderThan) {
    const std::string prefix = temporaryPrefix(path);
    const auto cutoff = std::filesystem::file_time_type::clock::now() - olderThan;
    size_t removed = 0;
    std::error_code listing;
    std::filesystem::directory_iterator entries(path.parent_path(), listing);
    for (; !listing && entries != std::filesystem::directory_iterator();
         entries.increment(listing)) {
        const std::filesystem::directory_entry& entry = *entries;
        const std::string name = entry.path().filename().string();
        std::error_code error;
        // mkostemp adds exactly six characters; anything else is not one of ours.
        if (name.size() != prefix.size() + 6 || name.compare(0, prefix.size(), prefix) != 0 ||
            !entry.is_regular_file(error)) {
            continue;
        }
        const auto modified = entry.last_write_time(error);
        // An entry whose time cannot be read or that cannot be removed is skipped and not counted,
        // and the loop goes on with the next one.
        if (!error && modified < cutoff && std::filesystem::remove(entry.path(), error)) {
            ++removed;
        }
    }
    return removed;
}

}  // namespace orvex
