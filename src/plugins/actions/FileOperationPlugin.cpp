#include "plugins/actions/FileOperationPlugin.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <stdexcept>
#include <system_error>

#include "base/AtomicFile.h"
#include "base/FreedesktopTrash.h"
#include "base/Paths.h"
#include "base/ProcessSupport.h"
#include "base/RunLoop.h"
#include "base/Utf8.h"
#include "plugins/ParameterReader.h"

namespace orvex {

namespace {

namespace fs = std::filesystem;
using Plugin = FileOperationPlugin;

// The operation cannot be done as asked; the message says why.
class OperationError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

std::string quoted(const fs::path& path) {
    return "\"" + path.string() + "\"";
}

[[noreturn]] void refuseLink(const fs::path& path) {
    throw OperationError("The path " + quoted(path) +
                         " is a symbolic link; it is not followed to what it points to");
}

// A path the action names: "~" stands for the home folder, and the path must then be absolute;
// "." and ".." are resolved in the text, never through the links on the way.
fs::path namedPath(const ParameterReader& reader, std::string_view key) {
    const fs::path path = ProcessSupport::expandTilde(reader.requiredText(key));
    if (!path.is_absolute()) {
        throw ParameterReader::error(key, "must be an absolute path or start with \"~\"");
    }
    fs::path normal = path.lexically_normal();
    if (normal.has_relative_path() && !normal.has_filename()) {
        normal = normal.parent_path();  // a trailing "/"
    }
    return normal;
}

std::optional<struct stat> linkStatus(const fs::path& path) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) {
        return std::nullopt;
    }
    return info;
}

struct stat existing(const fs::path& path, const std::string& action) {
    const auto info = linkStatus(path);
    if (!info) {
        throw FileError(path, action, errno);
    }
    return *info;
}

// Opens a file's contents without following a link in its last component.
int openContents(const fs::path& path, int flags, const std::string& action) {
    const int fd = ::open(path.c_str(), flags | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) {
        if (errno == ELOOP) {
            refuseLink(path);
        }
        throw FileError(path, action, errno);
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        throw FileError(path, action, S_ISDIR(info.st_mode) ? EISDIR : EINVAL);
    }
    return fd;
}

std::string readText(const fs::path& path) {
    const int fd = openContents(path, O_RDONLY, "read");
    std::string bytes;
    char chunk[65536];
    while (true) {
        const ssize_t count = ::read(fd, chunk, sizeof chunk);
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count < 0) {
            const int error = errno;
            ::close(fd);
            throw FileError(path, "read", error);
        }
        if (count == 0) {
            break;
        }
        bytes.append(chunk, static_cast<size_t>(count));
        if (bytes.size() > Plugin::kMaxReadBytes) {
            ::close(fd);
            throw OperationError("The file " + quoted(path) + " is larger than 16 MiB");
        }
    }
    ::close(fd);
    if (!isValidUtf8(bytes)) {
        throw OperationError("The file " + quoted(path) + " is not UTF-8 text");
    }
    return bytes;
}

void appendText(const fs::path& path, const std::string& content) {
    const int fd = openContents(path, O_WRONLY | O_APPEND | O_CREAT, "append to");
    size_t written = 0;
    while (written < content.size()) {
        const ssize_t count = ::write(fd, content.data() + written, content.size() - written);
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count <= 0) {
            const int error = errno;
            ::close(fd);
            throw FileError(path, "append to", error);
        }
        written += static_cast<size_t>(count);
    }
    if (::close(fd) != 0) {
        throw FileError(path, "append to", errno);
    }
}

void writeText(const fs::path& path, const std::string& content) {
    fs::perms permissions = kPublicReadable;
    if (const auto info = linkStatus(path)) {
        if (S_ISLNK(info->st_mode)) {
            refuseLink(path);
        }
        if (!S_ISREG(info->st_mode)) {
            throw FileError(path, "write", S_ISDIR(info->st_mode) ? EISDIR : EINVAL);
        }
        // A replaced file keeps who may read it.
        permissions = static_cast<fs::perms>(info->st_mode & 07777);
    }
    writeFileAtomically(path, content, permissions);
}

// Moves `from` to `to` in one step; without `overwrite` an existing `to` is an error, checked by
// the kernel in the same step so that nothing that appears meanwhile is lost.
void renameItem(const fs::path& from, const fs::path& to, bool overwrite,
                const std::string& action) {
    const unsigned flags = overwrite ? 0 : RENAME_NOREPLACE;
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), flags) != 0) {
        throw FileError(from, action, errno);
    }
}

// Where a copy or move of `source` goes: inside `destination` when that is an existing folder
// (not a link to one), else `destination` itself.
fs::path targetFor(const fs::path& source, const fs::path& destination) {
    const auto info = linkStatus(destination);
    if (info && S_ISDIR(info->st_mode)) {
        return destination / source.filename();
    }
    return destination;
}

bool isInside(const fs::path& path, const fs::path& folder) {
    const auto relative = path.lexically_relative(folder);
    return !relative.empty() && *relative.begin() != "..";
}

void copyItem(const fs::path& source, const fs::path& target, bool overwrite) {
    const struct stat info = existing(source, "copy");
    if (S_ISDIR(info.st_mode) && (target == source || isInside(target, source))) {
        throw ParameterReader::error(Plugin::destinationParameter,
                                     "lies inside the folder being copied");
    }
    if (const auto present = linkStatus(target)) {
        if (!overwrite) {
            throw FileError(target, "copy to", EEXIST);
        }
        if (S_ISDIR(present->st_mode)) {
            throw FileError(target, "replace the folder", EISDIR);
        }
    }
    // The copy is made beside the target under a temporary name and renamed into place, so a
    // failure half-way never leaves a partial copy under the target's name nor loses the file
    // it replaces.
    const fs::path temporary = target.parent_path() / (".orvex-copy-" + std::to_string(::getpid()) +
                                                       "-" + target.filename().string());
    std::error_code error;
    fs::copy(source, temporary, fs::copy_options::recursive | fs::copy_options::copy_symlinks,
             error);
    if (error) {
        std::error_code ignored;
        fs::remove_all(temporary, ignored);
        throw FileError(source, "copy", error.value());
    }
    try {
        renameItem(temporary, target, overwrite, "copy");
    } catch (...) {
        std::error_code ignored;
        fs::remove_all(temporary, ignored);
        throw;
    }
}

void moveItem(const fs::path& source, const fs::path& target, bool overwrite) {
    existing(source, "move");
    if (::renameat2(AT_FDCWD, source.c_str(), AT_FDCWD, target.c_str(),
                    overwrite ? 0 : RENAME_NOREPLACE) == 0) {
        return;
    }
    if (errno != EXDEV) {
        throw FileError(source, "move", errno);
    }
    // Another file system: a whole copy first, and the original goes only once the copy is in
    // place.
    copyItem(source, target, overwrite);
    std::error_code error;
    fs::remove_all(source, error);
    if (error) {
        throw FileError(source, "remove the moved original", error.value());
    }
}

std::string performOperation(const ParameterReader& reader, const std::string& previousResult,
                             const fs::path& dataHome, WallTime now) {
    const std::string operation = reader.choice(
        Plugin::operationParameter,
        {"copy", "move", "rename", "trash", "createFolder", "read", "write", "append"});
    const fs::path path = namedPath(reader, Plugin::pathParameter);
    const bool overwrite = reader.flag(Plugin::overwriteParameter, false);
    if (operation == "read") {
        return readText(path);
    }
    if (operation == "write" || operation == "append") {
        const std::string content = reader.text(Plugin::contentParameter).value_or(previousResult);
        operation == "write" ? writeText(path, content) : appendText(path, content);
        return path.string();
    }
    if (operation == "createFolder") {
        if (const auto info = linkStatus(path); info && !S_ISDIR(info->st_mode)) {
            throw FileError(path, "create the folder", EEXIST);
        }
        std::error_code error;
        fs::create_directories(path, error);
        if (error) {
            throw FileError(path, "create the folder", error.value());
        }
        return path.string();
    }
    if (operation == "trash") {
        return FreedesktopTrash::moveToTrash(path, dataHome, now).string();
    }
    if (operation == "rename") {
        const std::string name = reader.requiredText(Plugin::newNameParameter);
        if (name == "." || name == ".." || name.find('/') != std::string::npos ||
            name.find('\0') != std::string::npos) {
            throw ParameterReader::error(Plugin::newNameParameter,
                                         "must be a name without \"/\", not \".\" or \"..\"");
        }
        existing(path, "rename");
        const fs::path target = path.parent_path() / name;
        renameItem(path, target, overwrite, "rename");
        return target.string();
    }
    const fs::path target = targetFor(path, namedPath(reader, Plugin::destinationParameter));
    operation == "copy" ? copyItem(path, target, overwrite) : moveItem(path, target, overwrite);
    return target.string();
}

}  // namespace

PluginResult FileOperationPlugin::perform(const Parameters& params,
                                          const std::string& previousResult,
                                          const fs::path& dataHome, WallTime now) {
    try {
        return PluginResult::success(
            performOperation(ParameterReader(params), previousResult, dataHome, now));
    } catch (const ParameterError& error) {
        return PluginResult::failure(error.what());
    } catch (const FileError& error) {
        return PluginResult::failure(error.what());
    } catch (const OperationError& error) {
        return PluginResult::failure(error.what());
    } catch (const std::exception& error) {
        return PluginResult::failure(std::string("The file operation failed: ") + error.what());
    }
}

void FileOperationPlugin::start(const Parameters& params, const ActionContext& context,
                                ActionCompletion completion) {
    completion(perform(params, context.previousResult, PathRoots::fromEnvironment().dataHome,
                       context.loop->clock().wallNow()));
}

}  // namespace orvex
