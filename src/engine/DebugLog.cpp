#include "engine/DebugLog.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "base/AtomicFile.h"
#include "base/DateFormats.h"
#include "base/LogText.h"

namespace orvex {

namespace {

// Rotation is decided under an exclusive flock on the file itself, so that threads and other
// processes writing the same folder (two daemons with different data homes share one log folder)
// never rotate twice: the second would delete the generation the first had just moved aside. A
// writer that opened the file just before another moved it aside sees that the path now names
// another file, and opens it again. The process-wide mutex spares the threads of one process the
// kernel lock's convoy.
std::mutex& fileMutex() {
    static std::mutex mutex;
    return mutex;
}

bool sameFile(int descriptor, const std::filesystem::path& file, struct stat& opened) {
    struct stat named {};
    return ::fstat(descriptor, &opened) == 0 && ::stat(file.c_str(), &named) == 0 &&
           opened.st_dev == named.st_dev && opened.st_ino == named.st_ino;
}

void writeAll(int descriptor, std::string_view line) {
    while (!line.empty()) {
        const ssize_t written = ::write(descriptor, line.data(), line.size());
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            break;
        }
        line.remove_prefix(static_cast<size_t>(written));
    }
}

// The open debug files of this process, kept between lines so that a line costs a lock, two
// stats and a write rather than a path walk to open and close the file as well. A handful of
// files at most are written by one process; the least recently used is closed past that, which
// also bounds what a process writing into many short-lived folders (tests) keeps open.
class OpenFiles {
  public:
    // The descriptor for `file`, opened (and its folder created) when not open yet; -1 when it
    // cannot be opened.
    int descriptorFor(const std::filesystem::path& file, const std::filesystem::path& folder) {
        for (auto entry = entries_.begin(); entry != entries_.end(); ++entry) {
            if (entry->file == file) {
                std::rotate(entries_.begin(), entry, entry + 1);
                return entries_.front().descriptor;
            }
        }
        int descriptor = open(file);
        if (descriptor < 0) {
            try {
                createDirectories(folder);
            } catch (const FileError&) {
                return -1;
            }
            descriptor = open(file);
        }
        if (descriptor < 0) {
            return -1;
        }
        if (entries_.size() == kLimit) {
            ::close(entries_.back().descriptor);
            entries_.pop_back();
        }
        entries_.insert(entries_.begin(), Entry{file, descriptor});
        return descriptor;
    }

    // Forgets `file`'s descriptor after it was moved aside or replaced.
    void close(const std::filesystem::path& file) {
        for (auto entry = entries_.begin(); entry != entries_.end(); ++entry) {
            if (entry->file == file) {
                ::close(entry->descriptor);
                entries_.erase(entry);
                return;
            }
        }
    }

  private:
    static constexpr size_t kLimit = 8;
    struct Entry {
        std::filesystem::path file;
        int descriptor;
    };

    static int open(const std::filesystem::path& file) {
        return ::open(file.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    }

    std::vector<Entry> entries_;
};

// Never destroyed: threads may still log while the process exits, and the kernel closes the
// descriptors then.
OpenFiles& openFiles() {
    static auto* files = new OpenFiles;
    return *files;
}

// One write call per line with O_APPEND: the kernel places each such write at the current end of
// the file as a whole, so lines from other processes writing the same file do not tear. The file
// is the user's alone (0600) whatever the folder's mode, as its lines describe what they do.
// Called under fileMutex().
void appendLine(const std::filesystem::path& file, const std::filesystem::path& folder,
                std::string_view line) {
    // A few attempts cover a rotation by another writer, or a file removed, since the last line.
    for (int attempt = 0; attempt < 4; ++attempt) {
        const int descriptor = openFiles().descriptorFor(file, folder);
        if (descriptor < 0) {
            return;
        }
        while (::flock(descriptor, LOCK_EX) < 0 && errno == EINTR) {
        }
        struct stat opened {};
        if (!sameFile(descriptor, file, opened)) {
            openFiles().close(file);
            continue;
        }
        if (static_cast<std::uintmax_t>(opened.st_size) > DebugLog::kRotationSize) {
            auto previous = file;
            previous.replace_extension("old.log");
            std::error_code error;
            std::filesystem::remove(previous, error);
            std::filesystem::rename(file, previous, error);
            openFiles().close(file);
            if (error) {
                return;
            }
            continue;
        }
        if ((opened.st_mode & 0777) != 0600) {
            ::fchmod(descriptor, 0600);
        }
        writeAll(descriptor, line);
        ::flock(descriptor, LOCK_UN);
        return;
    }
}

}  // namespace

DebugLog::DebugLog(std::filesystem::path folder, const Clock& clock)
    : folder_(std::move(folder)), clock_(&clock) {
    if (folder_.empty() || folder_.is_relative()) {
        std::error_code error;
        folder_ = std::filesystem::temp_directory_path(error) / "Logs" / "OrvexPro";
        if (error) {
            folder_ = std::filesystem::path("/tmp") / "Logs" / "OrvexPro";
        }
    }
}

DebugLog::DebugLog(const Paths& paths, const Clock& clock) : DebugLog(paths.logsFolder(), clock) {}

void DebugLog::write(std::string_view message, std::string_view fileName) const {
    try {
        // Redacted, escaped so that outside text cannot forge a line, and capped, so that one
        // huge value cannot blow the file past its rotation size.
        const std::string redacted = LogText::forLine(message);
        const auto file = folder_ / std::filesystem::path(fileName);
        std::lock_guard lock(fileMutex());
        // Stamped under the lock, so that the stamps in the file never go backwards.
        const std::string line = "[" + formatISO8601(clock_->wallNow()) + "] " + redacted + "\n";
        if (writesFile_) {
            appendLine(file, folder_, line);
        }
        if (observer_) {
            observer_(std::string_view(line).substr(0, line.size() - 1));
        }
    } catch (...) {
        // Out of memory or a failing clock: the line is lost, the caller carries on.
    }
}

std::string DebugLog::redactSecrets(std::string_view text) {
    return LogText::redactSecrets(text);
}

bool DebugLog::isSensitiveKey(std::string_view key) {
    return LogText::isSensitiveKey(key);
}

std::string DebugLog::mask(std::string_view value) {
    return LogText::mask(value);
}

}  // namespace orvex
