#include "base/FreedesktopTrash.h"

#include <dirent.h>
#include <fcntl.h>
#include <fmt/format.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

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

std::optional<struct stat> linkStatus(const fs::path& path) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) {
        return std::nullopt;
    }
    return info;
}

// A folder of the trash that is a real folder owned by this user, created when missing.
bool ensurePrivateFolder(const fs::path& path) {
    if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) {
        return false;
    }
    const auto info = linkStatus(path);
    return info && S_ISDIR(info->st_mode) && info->st_uid == ::getuid();
}

bool ready(const TrashFolder& trash) {
    return ensurePrivateFolder(trash.root) && ensurePrivateFolder(trash.root / "files") &&
           ensurePrivateFolder(trash.root / "info");
}

// The mount point of the file system `path`'s folder lies on: the last ancestor on its device.
fs::path topOfFileSystem(const fs::path& folder, dev_t device) {
    fs::path top = folder;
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
    fs::create_directories(dataHome, ignored);
    struct stat home {};
    if (::stat(dataHome.c_str(), &home) == 0 && home.st_dev == device) {
        TrashFolder trash{dataHome / "Trash", {}};
        return ready(trash) ? std::optional(trash) : std::nullopt;
    }
    const fs::path top = topOfFileSystem(path.parent_path(), device);
    const std::string uid = std::to_string(::getuid());
    // The administrator's shared ".Trash" counts only when it is a real folder with the sticky
    // bit; a link there could send the user's files anywhere.
    if (const auto shared = linkStatus(top / ".Trash");
        shared && S_ISDIR(shared->st_mode) && (shared->st_mode & S_ISVTX) != 0) {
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
    return fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}", local.tm_year + 1900,
                       local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
}

void writeAll(int fd, const std::string& text, const fs::path& path) {
    size_t written = 0;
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

// A folder opened by descriptor, closed when it goes.
class OpenFolder {
  public:
    explicit OpenFolder(int fd) : fd_(fd) {}
    ~OpenFolder() { ::close(fd_); }
    OpenFolder(const OpenFolder&) = delete;
    OpenFolder& operator=(const OpenFolder&) = delete;
    int fd() const { return fd_; }

  private:
    int fd_;
};

// The names in `folder`.
std::vector<std::string> folderEntries(const OpenFolder& folder, const fs::path& shown) {
    // The listing takes over a descriptor of its own, so `folder` stays open.
    const int listed = ::dup(folder.fd());
    DIR* listing = listed < 0 ? nullptr : ::fdopendir(listed);
    if (listing == nullptr) {
        const int error = errno;
        if (listed >= 0) {
            ::close(listed);
        }
        throw FileError(shown, "read the folder", error);
    }
    const std::unique_ptr<DIR, int (*)(DIR*)> closer(listing, &::closedir);
    // The copy shares its position with `folder`, which an earlier listing left at the end.
    ::rewinddir(listing);
    std::vector<std::string> names;
    errno = 0;
    while (const dirent* entry = ::readdir(listing)) {
        const std::string_view name = entry->d_name;
        if (name != "." && name != "..") {
            names.emplace_back(name);
        }
    }
    if (errno != 0) {
        throw FileError(shown, "read the folder", errno);
    }
    return names;
}

// Opens `name` in `parent` as a folder, never through a link; -1 with errno set when it cannot.
int openFolderIn(int parent, const char* name) {
    return ::openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

// Deletes everything inside `folder`. Every step is taken relative to the folder already open
// and never through a link: a subfolder is opened with O_NOFOLLOW, so one swapped for a link
// meanwhile is refused rather than entered, and a link is deleted itself.
void deleteContents(const OpenFolder& folder, const fs::path& shown) {
    for (const std::string& name : folderEntries(folder, shown)) {
        struct stat info {};
        if (::fstatat(folder.fd(), name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno == ENOENT) {
                continue;
            }
            throw FileError(shown / name, "delete", errno);
        }
        const bool isFolder = S_ISDIR(info.st_mode);
        if (isFolder) {
            const int inner = openFolderIn(folder.fd(), name.c_str());
            if (inner < 0) {
                throw FileError(shown / name, "delete", errno);
            }
            deleteContents(OpenFolder(inner), shown / name);
        }
        if (::unlinkat(folder.fd(), name.c_str(), isFolder ? AT_REMOVEDIR : 0) != 0 &&
            errno != ENOENT) {
            throw FileError(shown / name, "delete", errno);
        }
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
    const std::string recordedPath =
        trash->top.empty() ? path.string() : path.lexically_relative(trash->top).string();
    const std::string record = "[Trash Info]\nPath=" + PercentEncoding::encode(recordedPath, "/") +
                               "\nDeletionDate=" + localDate(deletionTime) + "\n";

    const std::string name = path.filename().string();
    const fs::path stem = path.filename().stem();
    const fs::path extension = path.filename().extension();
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
        try {
            writeAll(fd, record, infoFile);
        } catch (...) {
            ::close(fd);
            ::unlink(infoFile.c_str());
            throw;
        }
        ::close(fd);
        const fs::path target = trash->root / "files" / candidate;
        if (::renameat2(AT_FDCWD, path.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) != 0) {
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

size_t empty(const fs::path& trash) {
    // The trash folder itself may be a link: it is where the user keeps the trash. Below it,
    // nothing is followed.
    const int rootFd = ::open(trash.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (rootFd < 0) {
        if (errno == ENOENT) {
            return 0;  // a trash never used has no folder yet
        }
        throw FileError(trash, "open the trash folder", errno);
    }
    const OpenFolder root(rootFd);
    constexpr const char* kParts[] = {"files", "info"};
    // Both are checked before anything goes, so a refused trash is left whole.
    for (const char* part : kParts) {
        struct stat info {};
        if (::fstatat(root.fd(), part, &info, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno == ENOENT) {
                continue;
            }
            throw FileError(trash / part, "open the trash folder", errno);
        }
        if (!S_ISDIR(info.st_mode)) {
            throw std::runtime_error("The trash was left as it is: " + (trash / part).string() +
                                     (S_ISLNK(info.st_mode)
                                          ? " is a symbolic link, and emptying the trash never "
                                            "follows one out of the trash folder"
                                          : " is not a folder"));
        }
    }
    size_t items = 0;
    for (const char* part : kParts) {
        const int fd = openFolderIn(root.fd(), part);
        if (fd < 0) {
            if (errno == ENOENT) {
                continue;
            }
            throw FileError(trash / part, "open the trash folder", errno);
        }
        const OpenFolder folder(fd);
        if (part == std::string_view("files")) {
            items = folderEntries(folder, trash / part).size();
        }
        deleteContents(folder, trash / part);
    }
    // The size cache is a plain file; a link in its place goes, never what it names.
    ::unlinkat(root.fd(), "directorysizes", 0);
    return items;
}

}  // namespace orvex::FreedesktopTrash
