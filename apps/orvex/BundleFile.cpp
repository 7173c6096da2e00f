/*
 * Reads a whole bundle from a regular file or a pipe and turns each failure it detects into a
 * BundleFileError naming the path. The file is opened once, without blocking, and its kind, size
 * and content are all taken from that one descriptor. A pipe is then waited on and set back to
 * blocking before it is read.
 */
#include "BundleFile.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "base/AtomicFile.h"
#include "base/OpenFile.h"
#include "persistence/ImportExport.h"

namespace orvex::cli {
namespace {

[[noreturn]] void failWith(const std::string& path, const std::string& why) {
    throw BundleFileError(path + ": " + why);
}

const char* kindOf(mode_t mode) {
    if (S_ISDIR(mode)) {
        return "a folder";
    }
    if (S_ISCHR(mode) || S_ISBLK(mode)) {
        return "a device";
    }
    if (S_ISSOCK(mode)) {
        return "a socket";
    }
    return "not a regular file";
}

// Waits until the pipe has data, or its writer has come and gone.
void waitForWriter(const OpenFile& pipe, const std::string& path) {
    pollfd ready{.fd = pipe.get(), .events = POLLIN, .revents = 0};
    // A signal interrupts poll with EINTR, which is no failure, so the wait starts again.
    while (::poll(&ready, 1, -1) < 0) {
        if (errno != EINTR) {
            failWith(path, std::strerror(errno));
        }
    }
}

}  // namespace

std::string readBundleFile(const std::string& path, const std::function<void()>& beforeWaiting) {
    // Opened without waiting, so that a named pipe with no writer yet is seen for what it is
    // before anything waits on it.
    const OpenFile file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (file.get() < 0) {
        failWith(path, std::strerror(errno));
    }
    struct stat info {};
    // Asks the open descriptor, not the path, so the file that was checked is the one that gets
    // read even if the path is pointed elsewhere.
    if (::fstat(file.get(), &info) != 0) {
        failWith(path, std::strerror(errno));
    }
    const bool pipe = S_ISFIFO(info.st_mode);
    if (!pipe && !S_ISREG(info.st_mode)) {
        failWith(path, std::string(kindOf(info.st_mode)) + ", not a bundle file");
    }
    // Refuses a large regular file before reading it. A pipe's size says nothing about what will
    // come through, so the limit given to readToEnd covers pipes, and files that grow meanwhile.
    if (static_cast<std::size_t>(info.st_size) > ImportExport::kMaxBundleBytes) {
        failWith(path, ImportExport::tooLargeMessage());
    }
    if (pipe) {
        pollfd ready{.fd = file.get(), .events = POLLIN, .revents = 0};
        // A zero timeout only looks: 0 means neither data nor a departed writer, so the read would
        // have to wait and the caller may say so first.
        if (::poll(&ready, 1, 0) == 0 && beforeWaiting) {
            beforeWaiting();
        }
        // The wait must come before the read: reading a pipe that has no writer yet returns 0
        // bytes, which looks like an empty file.
        waitForWriter(file, path);
        ::fcntl(file.get(), F_SETFL, ::fcntl(file.get(), F_GETFL) & ~O_NONBLOCK);
    }
    try {
        return readToEnd(file, path, ImportExport::kMaxBundleBytes);
    } catch (const FileError& error) {
        failWith(path, error.errorNumber() == EFBIG ? ImportExport::tooLargeMessage()
                                                    : std::strerror(error.errorNumber()));
    }
}

}  // namespace orvex::cli
