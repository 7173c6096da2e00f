#include "platform/linux/LinuxCloudContainer.h"

#include <poll.h>
#include <sys/eventfd.h>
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
// block, and the close that ends the write is reported anyway.
constexpr uint32_t kWatchedEvents =
    IN_CLOSE_WRITE | IN_MOVED_TO | IN_MOVED_FROM | IN_DELETE | IN_ONLYDIR | IN_EXCL_UNLINK;

bool isJsonName(std::string_view name) {
    return name.ends_with(".json");
}

void closeDescriptor(int& fd) {
    if (fd >= 0) {
        ::close(fd);
        fd = -1;
    }
}

}  // namespace

// One running watch: the inotify descriptor, the descriptor that wakes the reader to stop, the
// reader thread, and the flag that lets deliveries already queued on the main loop know the
// watch has ended.
struct LinuxCloudContainer::Watch {
    int inotifyFd = -1;
    int wakeFd = -1;
    std::shared_ptr<std::atomic<bool>> live = std::make_shared<std::atomic<bool>>(true);
    std::thread reader;

    ~Watch() {
        live->store(false);
        if (reader.joinable()) {
            const uint64_t one = 1;
            [[maybe_unused]] const ssize_t written = ::write(wakeFd, &one, sizeof one);
            reader.join();
        }
        closeDescriptor(inotifyFd);
        closeDescriptor(wakeFd);
    }
};

namespace {

// Reads events until woken. After a queue overflow the kernel has dropped events, so every
// ".json" file in the folder is reported: any of them may have changed unseen.
void readEvents(int inotifyFd, int wakeFd, const std::filesystem::path& folder,
                const std::function<void(std::string)>& report) {
    alignas(inotify_event) char buffer[16 * 1024];
    pollfd descriptors[2] = {{inotifyFd, POLLIN, 0}, {wakeFd, POLLIN, 0}};
    for (;;) {
        if (::poll(descriptors, 2, -1) < 0) {
            if (errno == EINTR) {
                continue;
            }
            return;
        }
        if (descriptors[1].revents != 0) {
            return;
        }
        if ((descriptors[0].revents & POLLIN) == 0) {
            continue;
        }
        const ssize_t length = ::read(inotifyFd, buffer, sizeof buffer);
        if (length <= 0) {
            if (length < 0 && (errno == EINTR || errno == EAGAIN)) {
                continue;
            }
            return;
        }
        for (ssize_t offset = 0; offset < length;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + offset);
            offset += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            if ((event->mask & IN_Q_OVERFLOW) != 0) {
                std::error_code error;
                for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
                    const std::string name = entry.path().filename().string();
                    if (isJsonName(name)) {
                        report(name);
                    }
                }
                continue;
            }
            if (event->len == 0 || (event->mask & IN_ISDIR) != 0) {
                continue;
            }
            const std::string name(event->name);
            if (isJsonName(name)) {
                report(name);
            }
        }
    }
}

}  // namespace

LinuxCloudContainer::LinuxCloudContainer(std::optional<std::filesystem::path> folder,
                                         Executor& mainLoop)
    : folder_(std::move(folder)), mainLoop_(mainLoop) {}

LinuxCloudContainer::~LinuxCloudContainer() {
    stopMonitoring();
}

bool LinuxCloudContainer::isAvailable() const {
    std::error_code error;
    return folder_ && !folder_->empty() && std::filesystem::exists(*folder_, error);
}

std::optional<std::filesystem::path> LinuxCloudContainer::containerPath() const {
    std::error_code error;
    if (folder_ && !folder_->empty() && std::filesystem::is_directory(*folder_, error)) {
        return folder_;
    }
    return std::nullopt;
}

void LinuxCloudContainer::startMonitoring() {
    std::lock_guard lock(mutex_);
    if (watch_) {
        return;
    }
    const std::optional<std::filesystem::path> folder = containerPath();
    if (!folder) {
        return;
    }
    auto watch = std::make_unique<Watch>();
    watch->inotifyFd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    watch->wakeFd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (watch->inotifyFd < 0 || watch->wakeFd < 0 ||
        ::inotify_add_watch(watch->inotifyFd, folder->c_str(), kWatchedEvents) < 0) {
        // Without a watch the data still syncs; only changes from elsewhere go unnoticed until
        // the next start, so this is worth a line but not a failure.
        SystemLog::write("CloudContainer",
                         "Cannot watch " + folder->string() + ": " + std::strerror(errno));
        return;
    }
    watch->reader = std::thread([this, inotifyFd = watch->inotifyFd, wakeFd = watch->wakeFd,
                                 live = watch->live, folder = *folder] {
        readEvents(inotifyFd, wakeFd, folder,
                   [this, &live](std::string name) { deliver(live, std::move(name)); });
    });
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
