/*
 * Watches for two changes through descriptors on the main run loop: the clock being set, seen as a
 * timer the kernel cancels, and a new time zone, seen as inotify events in the folders of the zone
 * files. create() builds the object and then calls begin(), which opens the descriptors and
 * registers them. The handlers decide whether something really changed and, if so, post the signal
 * to the loop. The last known zone sits in Watch under a mutex, shared between those handlers and
 * timeZoneID().
 */
#include "platform/linux/LinuxClockEvents.h"

#include <sys/inotify.h>
#include <sys/timerfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <map>
#include <mutex>
#include <set>

namespace orvex {
namespace {

// A new zone is put in place by linking or moving a file over the old one, or by writing it.
constexpr uint32_t kZoneFileEvents =
    IN_CLOSE_WRITE | IN_MOVED_TO | IN_CREATE | IN_DELETE | IN_ONLYDIR | IN_EXCL_UNLINK;

// The timer only has to stay armed: it is never meant to expire, and is armed again if it does.
constexpr time_t kArmedAhead = 365L * 24 * 60 * 60;

void closeDescriptor(int& fd) {
    if (fd >= 0) {
        ::close(fd);
        fd = -1;
    }
}

// The kernel honours TFD_TIMER_CANCEL_ON_SET only for an absolute real-time timer, so the expiry
// is computed from the current time. On failure errno holds the reason.
bool armCancelOnSet(int timerFd) {
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    itimerspec when{};
    when.it_value.tv_sec = now.tv_sec + kArmedAhead;
    return ::timerfd_settime(timerFd, TFD_TIMER_ABSTIME | TFD_TIMER_CANCEL_ON_SET, &when,
                             nullptr) == 0;
}

// Call it straight after the failure, before anything else can change errno.
std::string errorText(const char* what) {
    return std::string(what) + ": " + std::strerror(errno);
}

}  // namespace

struct LinuxClockEvents::Watch {
    int timerFd = -1;
    int inotifyFd = -1;
    WatchHandle timer;
    WatchHandle zoneFiles;
    // The names watched in each folder's inotify watch.
    std::map<int, std::set<std::string>> watchedNames;
    mutable std::mutex mutex;
    std::string zoneID;

    ~Watch() {
        // The loop must let go of the descriptors before they are closed, since a closed number
        // can be reused by the next file opened.
        timer.cancel();
        zoneFiles.cancel();
        closeDescriptor(timerFd);
        closeDescriptor(inotifyFd);
    }
};

std::shared_ptr<LinuxClockEvents> LinuxClockEvents::create(RunLoop& mainLoop,
                                                           HostTimeZoneSources sources) {
    std::shared_ptr<LinuxClockEvents> events(new LinuxClockEvents(mainLoop, std::move(sources)));
    // begin() cannot run in the constructor: it calls weak_from_this(), which is empty until a
    // shared pointer owns the object.
    events->begin();
    return events;
}

LinuxClockEvents::LinuxClockEvents(RunLoop& mainLoop, HostTimeZoneSources sources)
    : mainLoop_(mainLoop), sources_(std::move(sources)), watch_(std::make_unique<Watch>()) {}

LinuxClockEvents::~LinuxClockEvents() {
    watch_.reset();
}

// Answers with the zone last noticed and does not read the files. Without inotify that stays the
// zone found in begin().
std::string LinuxClockEvents::timeZoneID() const {
    std::lock_guard lock(watch_->mutex);
    return watch_->zoneID;
}

void LinuxClockEvents::begin() {
    Watch& watch = *watch_;
    watch.zoneID = hostTimeZoneID(sources_);
    watch.timerFd = ::timerfd_create(CLOCK_REALTIME, TFD_NONBLOCK | TFD_CLOEXEC);
    if (watch.timerFd < 0 || !armCancelOnSet(watch.timerFd)) {
        unavailable_ = "clock changes go unnoticed (" + errorText("timerfd") + ")";
        // Closed only after the message has used errno. The descriptor becomes -1, so the timer
        // watch below is skipped while the zone watch is still set up.
        closeDescriptor(watch.timerFd);
    }
    watch.inotifyFd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (watch.inotifyFd < 0) {
        unavailable_ = "time-zone changes go unnoticed (" + errorText("inotify") + ")";
    } else {
        // Folders are watched because a watch on the file itself would stay with the old file when
        // a new one is moved over it. With the default sources, /etc/localtime and /etc/timezone
        // share the folder /etc, for which inotify returns the same descriptor twice, so its set
        // holds "localtime" and "timezone".
        for (const std::filesystem::path& file : hostTimeZoneFiles(sources_)) {
            const int descriptor =
                ::inotify_add_watch(watch.inotifyFd, file.parent_path().c_str(), kZoneFileEvents);
            if (descriptor >= 0) {
                watch.watchedNames[descriptor].insert(file.filename().string());
            }
        }
    }
    // The watches hold the object weakly; the destructor cancels them.
    if (watch.timerFd >= 0) {
        watch.timer =
            mainLoop_.watch(watch.timerFd, FdEvents::readable, [weak = weak_from_this()](FdEvents) {
                if (const auto self = weak.lock()) {
                    self->timerFired();
                }
            });
    }
    if (watch.inotifyFd >= 0) {
        watch.zoneFiles = mainLoop_.watch(watch.inotifyFd, FdEvents::readable,
                                          [weak = weak_from_this()](FdEvents) {
                                              if (const auto self = weak.lock()) {
                                                  self->readZoneFileEvents();
                                              }
                                          });
    }
}

void LinuxClockEvents::timerFired() {
    Watch& watch = *watch_;
    uint64_t expirations = 0;
    const ssize_t length = ::read(watch.timerFd, &expirations, sizeof expirations);
    // A read that fails with ECANCELED means the clock was set; an ordinary expiry delivers a
    // count and raises no signal.
    const bool set = length < 0 && errno == ECANCELED;
    // Rearmed after either outcome, which puts the expiry a full kArmedAhead away again. This call
    // may change errno, so the test comes first.
    armCancelOnSet(watch.timerFd);
    if (set) {
        clockWasSet();
    }
}

void LinuxClockEvents::readZoneFileEvents() {
    Watch& watch = *watch_;
    alignas(inotify_event) char buffer[8 * 1024];
    bool relevant = false;
    ssize_t length = 0;
    // Reads until the non-blocking descriptor has nothing left, so a burst of events leads to a
    // single check of the zone.
    while ((length = ::read(watch.inotifyFd, buffer, sizeof buffer)) > 0) {
        for (ssize_t offset = 0; offset < length;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + offset);
            // Events vary in length: a fixed header is followed by event->len bytes of name,
            // padding included.
            offset += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            const auto names = watch.watchedNames.find(event->wd);
            // After an overflow the kernel dropped events: the zone is read again anyway.
            relevant = relevant || (event->mask & IN_Q_OVERFLOW) != 0 ||
                       (event->len > 0 && names != watch.watchedNames.end() &&
                        names->second.contains(event->name));
        }
    }
    if (relevant) {
        zoneFilesChanged(watch);
    }
}

void LinuxClockEvents::clockWasSet() {
    // The weak pointer drops the signal if the object is gone by the time the loop runs this.
    mainLoop_.post([weak = weak_from_this()] {
        if (auto self = weak.lock()) {
            self->onClockSet.emit();
        }
    });
}

void LinuxClockEvents::zoneFilesChanged(Watch& watch) {
    const std::string zone = hostTimeZoneID(sources_);
    {
        std::lock_guard lock(watch.mutex);
        // An event on a watched name need not mean a new zone: putting the same link in place
        // again ends here without a signal.
        if (zone == watch.zoneID) {
            return;
        }
        watch.zoneID = zone;
    }
    // Posted after the lock is released. The zone is captured by value, so each signal carries the
    // name found for it even if another change follows before it runs.
    mainLoop_.post([weak = weak_from_this(), zone] {
        if (auto self = weak.lock()) {
            self->onTimeZoneChanged.emit(zone);
        }
    });
}

}  // namespace orvex
