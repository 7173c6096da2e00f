#include "platform/linux/LinuxCloudContainer.h"

#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "base/SystemLog.h"

namespace orvex {

namespace {

// Writes, moves and deletions are what another machine's edits look like once the sync client
// applies them; plain modifications are left out because a file being written raises one per
// block, and the close that ends the write is reported anyway. The folder's own removal or
// move ends its watch, which is then set up again on whatever takes its place.
constexpr uint32_t kFolderEvents = IN_CLOSE_WRITE | IN_MOVED_TO | IN_MOVED_FROM | IN_DELETE |
                                   IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR | IN_EXCL_UNLINK;
// The nearest existing folder above the synced one is watched for the entry that leads to it,
// so that a synced folder made, restored or mounted below it after start is noticed.
constexpr uint32_t kAnchorEvents = IN_CREATE | IN_MOVED_TO | IN_DELETE | IN_MOVED_FROM |
                                   IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;
constexpr uint32_t kSelfGone = IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED;

bool isJsonName(std::string_view name) {
    return name.ends_with(".json");
}

bool isFolder(const std::filesystem::path& path) {
    std::error_code error;
    return std::filesystem::is_directory(path, error);
}

void closeDescriptor(int& fd) {
    if (fd >= 0) {
        ::close(fd);
        fd = -1;
    }
}

// The watches of one synced folder: the folder itself while it exists, and its nearest
// existing ancestor. Used on the main loop only.
class FolderWatches {
  public:
    using Report = std::function<void(std::string)>;
    using Availability = std::function<void(bool)>;

    FolderWatches(int inotifyFd, std::filesystem::path folder, Report report,
                  Availability availability)
        : fd_(inotifyFd),
          folder_(std::move(folder)),
          report_(std::move(report)),
          availability_(std::move(availability)) {}

    // Places both watches where the file system now allows; true when the anchor is watched.
    bool setUp() {
        rewatch(/*announce=*/false);
        return anchorWd_ >= 0;
    }

    void handle(const inotify_event& event) {
        if ((event.mask & IN_Q_OVERFLOW) != 0) {
            // The kernel dropped events: any ".json" file may have changed unseen, and the
            // folder itself may have come or gone.
            rewatch(/*announce=*/true);
            std::error_code error;
            for (const auto& entry : std::filesystem::directory_iterator(folder_, error)) {
                const std::string name = entry.path().filename().string();
                if (isJsonName(name)) {
                    report_(name);
                }
            }
            return;
        }
        if (event.wd == folderWd_ && folderWd_ >= 0) {
            if ((event.mask & kSelfGone) != 0) {
                rewatch(/*announce=*/true);
                return;
            }
            if (event.len == 0 || (event.mask & IN_ISDIR) != 0) {
                return;
            }
            const std::string name(event.name);
            if (isJsonName(name)) {
                report_(name);
            }
            return;
        }
        if (event.wd == anchorWd_ && anchorWd_ >= 0) {
            if ((event.mask & kSelfGone) != 0 ||
                (event.len > 0 && std::string_view(event.name) == towardFolder_)) {
                rewatch(/*announce=*/true);
            }
        }
        // Anything else belongs to a watch already given up.
    }

  private:
    void rewatch(bool announce) {
        int folderWd = -1;
        if (isFolder(folder_)) {
            folderWd = ::inotify_add_watch(fd_, folder_.c_str(), kFolderEvents);
            if (folderWd < 0) {
                SystemLog::write("CloudContainer",
                                 "Cannot watch " + folder_.string() + ": " + std::strerror(errno));
            }
        }
        std::filesystem::path anchor = folder_.parent_path();
        std::filesystem::path toward = folder_.filename();
        while (!anchor.empty() && !isFolder(anchor) && anchor != anchor.parent_path()) {
            toward = anchor.filename();
            anchor = anchor.parent_path();
        }
        const int anchorWd =
            anchor.empty() ? -1 : ::inotify_add_watch(fd_, anchor.c_str(), kAnchorEvents);
        if (anchorWd_ >= 0 && anchorWd != anchorWd_) {
            ::inotify_rm_watch(fd_, anchorWd_);
        }
        anchorWd_ = anchorWd;
        towardFolder_ = toward.string();

        const bool replaced = folderWd != folderWd_;
        if (folderWd_ >= 0 && replaced) {
            // Fails harmlessly when the kernel has already ended the old watch.
            ::inotify_rm_watch(fd_, folderWd_);
        }
        folderWd_ = folderWd;
        if (announce && replaced) {
            availability_(folderWd_ >= 0);
        }
    }

    int fd_;
    std::filesystem::path folder_;
    Report report_;
    Availability availability_;
    int folderWd_ = -1;
    int anchorWd_ = -1;
    std::string towardFolder_;
};

// Reads the events the kernel holds; called on the loop whenever the descriptor is readable.
void readEvents(int inotifyFd, FolderWatches& watches) {
    alignas(inotify_event) char buffer[16 * 1024];
    for (;;) {
        const ssize_t length = ::read(inotifyFd, buffer, sizeof buffer);
        if (length <= 0) {
            if (length < 0 && errno == EINTR) {
                continue;
            }
            return;  // drained (EAGAIN), or a failure the next readiness reports again
        }
        for (ssize_t offset = 0; offset < length;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + offset);
            offset += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            watches.handle(*event);
        }
    }
}

}  // namespace

// One running watch: the inotify descriptor, its watch on the loop, and the flag that lets
// deliveries already queued on the main loop know the watch has ended.
struct LinuxCloudContainer::Watch {
    int inotifyFd = -1;
    WatchHandle reader;
    std::shared_ptr<std::atomic<bool>> live = std::make_shared<std::atomic<bool>>(true);

    ~Watch() {
        live->store(false);
        reader.cancel();
        closeDescriptor(inotifyFd);
    }
};

LinuxCloudContainer::LinuxCloudContainer(std::optional<std::filesystem::path> folder,
                                         RunLoop& mainLoop)
    : folder_(std::move(folder)), mainLoop_(mainLoop) {}

LinuxCloudContainer::~LinuxCloudContainer() {
    stopMonitoring();
}

bool LinuxCloudContainer::isAvailable() const {
    std::error_code error;
    return folder_ && !folder_->empty() && std::filesystem::exists(*folder_, error);
}

std::optional<std::filesystem::path> LinuxCloudContainer::containerPath() const {
    if (folder_ && !folder_->empty() && isFolder(*folder_)) {
        return folder_;
    }
    return std::nullopt;
}

std::optional<std::filesystem::path> LinuxCloudContainer::configuredPath() const {
    if (folder_ && !folder_->empty()) {
        return folder_;
    }
    return std::nullopt;
}

void LinuxCloudContainer::startMonitoring() {
    std::lock_guard lock(mutex_);
    if (watch_ || !configuredPath()) {
        return;
    }
    auto watch = std::make_unique<Watch>();
    watch->inotifyFd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    auto watches = std::make_shared<FolderWatches>(
        watch->inotifyFd, *folder_,
        [this, live = watch->live](std::string name) { deliver(live, std::move(name)); },
        [this, live = watch->live](bool available) { deliverAvailability(live, available); });
    if (watch->inotifyFd < 0 || !watches->setUp()) {
        // Without a watch the data still syncs; only changes from elsewhere go unnoticed until
        // the next start, so this is worth a line but not a failure.
        SystemLog::write("CloudContainer",
                         "Cannot watch " + folder_->string() + ": " + std::strerror(errno));
        return;
    }
    watch->reader = mainLoop_.watch(
        watch->inotifyFd, FdEvents::readable,
        [inotifyFd = watch->inotifyFd, watches](FdEvents) { readEvents(inotifyFd, *watches); });
    watch_ = std::move(watch);
}

void LinuxCloudContainer::deliver(const std::shared_ptr<std::atomic<bool>>& live,
                                  std::string name) {
    // The flag is cleared on the main loop before the watch (or this object) goes away, and the
    // delivery runs on that same loop, so a delivery that sees it set still has its container.
    mainLoop_.post([this, live, name = std::move(name)] {
        if (live->load()) {
            onJsonFileChanged.emit(name);
        }
    });
}

void LinuxCloudContainer::deliverAvailability(const std::shared_ptr<std::atomic<bool>>& live,
                                              bool available) {
    mainLoop_.post([this, live, available] {
        if (live->load()) {
            onFolderAvailabilityChanged.emit(available);
        }
    });
}

void LinuxCloudContainer::stopMonitoring() {
    std::unique_ptr<Watch> watch;
    {
        std::lock_guard lock(mutex_);
        watch = std::move(watch_);
    }
}

bool LinuxCloudContainer::isMonitoring() const {
    std::lock_guard lock(mutex_);
    return watch_ != nullptr;
}

}  // namespace orvex
