/*
 * Moves an item into a trash on its own file system by renaming it, so its contents are not
 * copied. The item's device number picks the trash folder, an exclusively created info file
 * reserves a name, and the rename then puts the item under that name in files/. A name taken in
 * either folder leads to the next numbered one. No state is kept between calls, so competing calls
 * are settled by the file system alone.
 */
#include "plugins/FreedesktopTrash.h"

#include <fcntl.h>
#include <fmt/format.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <optional>
#include <string>

#include "base/AtomicFile.h"
#include "base/PercentEncoding.h"

namespace orvex::FreedesktopTrash {

namespace {

namespace fs = std::filesystem;

struct TrashFolder {
    fs::path root;
    // The folder the info file's path is relative to; empty for absolute paths (the home trash).
    fs::path top;
};

// lstat reports a symbolic link as itself, even one whose target is gone. On failure errno is left
// for the caller to read.
std::optional<struct stat> linkStatus(const fs::path& path) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) {
        return std::nullopt;
    }
    return info;
}

// A folder of the trash that is a real folder owned by this user, created when missing.
bool ensurePrivateFolder(const fs::path& path) {
    // An existing entry is accepted for now and judged below. As lstat does not follow links, a
    // link to a folder is refused there.
    if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) {
        return false;
    }
    const auto info = linkStatus(path);
    return info && S_ISDIR(info->st_mode) && info->st_uid == ::getuid();
}

// The root comes first because mkdir creates one level only.
bool ready(const TrashFolder& trash) {
    return ensurePrivateFolder(trash.root) && ensurePrivateFolder(trash.root / "files") &&
           ensurePrivateFolder(trash.root / "info");
}

// The mount point of the file system `path`'s folder lies on: the last ancestor on its device.
fs::path topOfFileSystem(const fs::path& folder, dev_t device) {
    fs::path top = folder;
    // For /mnt/usb/photos, with /mnt on another device, the walk steps up to /mnt/usb and stops.
    // At "/" the parent is the folder itself, which ends the loop.
    while (top.has_parent_path() && top.parent_path() != top) {
        struct stat info {};
        if (::stat(top.parent_path().c_str(), &info) != 0 || info.st_dev != device) {
            break;
        }
        top = top.parent_path();
    }
    return top;
}

std::optional<TrashFolder> trashFor(const fs::path& path, dev_t device, const fs::path& dataHome) {
    std::error_code ignored;
    // A failure here needs no handling: the stat below then fails too, and the search goes on at
    // the top of the item's file system.
    fs::create_directories(dataHome, ignored);
    struct stat home {};
    if (::stat(dataHome.c_str(), &home) == 0 && home.st_dev == device) {
        TrashFolder trash{dataHome / "Trash", {}};
        // A home trash on the right device that cannot be made ready ends the search; no folder at
        // the top is tried instead.
        return ready(trash) ? std::optional(trash) : std::nullopt;
    }
    const fs::path top = topOfFileSystem(path.parent_path(), device);
    const std::string uid = std::to_string(::getuid());
    // The administrator's shared ".Trash" counts only when it is a real folder with the sticky
    // bit; a link there could send the user's files anywhere.
    if (const auto shared = linkStatus(top / ".Trash");
        shared && S_ISDIR(shared->st_mode) && (shared->st_mode & S_ISVTX) != 0) {
        // For user 1000 this is .Trash/1000. If it cannot be made ready, the code falls through to
        // .Trash-1000.
        TrashFolder trash{top / ".Trash" / uid, top};
        if (ready(trash)) {
            return trash;
        }
    }
    TrashFolder trash{top / (".Trash-" + uid), top};
    return ready(trash) ? std::optional(trash) : std::nullopt;
}

std::string localDate(WallTime time) {
    const std::time_t seconds = std::chrono::system_clock::to_time_t(time);
    std::tm local{};
    ::localtime_r(&seconds, &local);
    // tm_year counts from 1900 and tm_mon from 0, so 124 and 2 give "2024-03".
    return fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}", local.tm_year + 1900,
                       local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
}

void writeAll(int fd, const std::string& text, const fs::path& path) {
    size_t written = 0;
    // write may take only part of the text, so each round continues after the bytes already
    // written. An interrupted call is repeated, and a count of zero is an error so that the loop
    // cannot spin.
    while (written < text.size()) {
        const ssize_t count = ::write(fd, text.data() + written, text.size() - written);
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count <= 0) {
            throw FileError(path, "write", errno);
        }
        written += static_cast<size_t>(count);
    }
}

}  // namespace

fs::path moveToTrash(const fs::path& path, const fs::path& dataHome, WallTime deletionTime) {
    const auto info = linkStatus(path);
    if (!info) {
        throw FileError(path, "move to the trash", errno);
    }
    const auto trash = trashFor(path, info->st_dev, dataHome);
    if (!trash) {
        throw FileError(path, "find a trash on the file system of", EXDEV);
    }
    // With the top /mnt/usb, /mnt/usb/photos/a.txt is recorded as photos/a.txt; for the home trash
    // the path is recorded as it was passed in.
    const std::string recordedPath =
        trash->top.empty() ? path.string() : path.lexically_relative(trash->top).string();
    const std::string record = "[Trash Info]\nPath=" + PercentEncoding::encode(recordedPath, "/") +
                               "\nDeletionDate=" + localDate(deletionTime) + "\n";

    const std::string name = path.filename().string();
    const fs::path stem = path.filename().stem();
    const fs::path extension = path.filename().extension();
    // "report.txt" is tried first, then "report 2.txt", and so on up to 9999.
    for (int attempt = 1; attempt < 10000; ++attempt) {
        const std::string candidate =
            attempt == 1 ? name
                         : stem.string() + " " + std::to_string(attempt) + extension.string();
        const fs::path infoFile = trash->root / "info" / (candidate + ".trashinfo");
        // The info file claims the name: whoever creates it first owns the name in files/.
        const int fd = ::open(infoFile.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0) {
            if (errno == EEXIST) {
                continue;
            }
            throw FileError(infoFile, "create", errno);
        }
        // A partly written info file would describe an item that never arrived, so it is removed
        // before the error goes on.
        try {
            writeAll(fd, record, infoFile);
        } catch (...) {
            ::close(fd);
            ::unlink(infoFile.c_str());
            throw;
        }
        ::close(fd);
        const fs::path target = trash->root / "files" / candidate;
        // files/ can hold an item without an info file, and a plain rename could overwrite it.
        // NOREPLACE fails with EEXIST instead, and the reserved name is given up before the next
        // one is tried.
        if (::renameat2(AT_FDCWD, path.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) != 0) {
            // Saved at once, since unlink may change errno.
            const int error = errno;
            ::unlink(infoFile.c_str());
            if (error == EEXIST) {
                continue;
            }
            throw FileError(path, "move to the trash", error);
        }
        return target;
    }
    throw FileError(path, "find a free name in the trash for", EEXIST);
}

}  // namespace orvex::FreedesktopTrash
