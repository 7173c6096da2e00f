/*
 * Turns logind's announcements into events on the main loop while an open descriptor, the delay
 * lock, holds the machine up. begin() reads the delay limit, which also shows whether logind
 * answers, registers the signal matches, takes the lock and starts the bus thread. Each
 * announcement arrives on that thread and is posted to the main loop, which emits the event and
 * then checks on a timer until the lock can be closed. When logind reports the end of a sleep or
 * shut-down, the bus thread sees to the lock again. Both threads touch the descriptor, so it has
 * its own mutex.
 */
#include "platform/linux/dbus/LogindPowerEvents.h"

#include <fcntl.h>
#include <systemd/sd-bus.h>
#include <unistd.h>

#include "base/SystemLog.h"
#include "platform/linux/dbus/BusConnection.h"

namespace orvex {
namespace {

constexpr const char* kService = "org.freedesktop.login1";
constexpr const char* kPath = "/org/freedesktop/login1";
constexpr const char* kManager = "org.freedesktop.login1.Manager";

}  // namespace

struct LogindSignals {
    // Both signals carry a single boolean, so the template argument is what tells the handler
    // which one arrived.
    template <bool shutdown>
    static int announced(sd_bus_message* message, void* userdata, sd_bus_error*) {
        // sd-bus stores a D-Bus boolean as an int; a bool here would be too small for it.
        int preparing = 0;
        if (sd_bus_message_read(message, "b", &preparing) >= 0) {
            static_cast<LogindPowerEvents*>(userdata)->announced(preparing != 0, shutdown);
        }
        return 0;
    }
};

std::shared_ptr<LogindPowerEvents> LogindPowerEvents::create(
    RunLoop& mainLoop, const std::optional<std::string>& busAddress) {
    std::shared_ptr<LogindPowerEvents> events(new LogindPowerEvents(mainLoop, busAddress));
    // Separate from the constructor because announced() calls weak_from_this(), which needs the
    // shared_ptr to exist before the bus thread starts.
    events->begin();
    return events;
}

LogindPowerEvents::LogindPowerEvents(RunLoop& mainLoop,
                                     const std::optional<std::string>& busAddress)
    : mainLoop_(mainLoop) {
    try {
        connection_ = std::make_unique<BusConnection>(BusConnection::Bus::system, busAddress);
    } catch (const BusConnectionError& error) {
        // Kept rather than thrown: connection_ stays null and begin() then does nothing.
        unavailable_ = std::string("sleep, wake and power-off go unnoticed: ") + error.what();
    }
}

LogindPowerEvents::~LogindPowerEvents() {
    holdTimer_.cancel();
    if (connection_) {
        // The handlers reach this object through the slots; they go, on the connection's own
        // thread, before the object does.
        connection_->run([this](sd_bus*) {
            for (sd_bus_slot*& slot : signalSlots_) {
                slot = sd_bus_slot_unref(slot);
            }
        });
        connection_.reset();
    }
    // Comes after the bus thread has been joined, so no late announcement can take the lock again.
    releaseDelayLock();
}

void LogindPowerEvents::begin() {
    if (!connection_) {
        return;
    }
    sd_bus* bus = connection_->bus();
    sd_bus_error error = SD_BUS_ERROR_NULL;
    uint64_t delayUsec = 0;
    const int found = sd_bus_get_property_trivial(bus, kService, kPath, kManager,
                                                  "InhibitDelayMaxUSec", &error, 't', &delayUsec);
    if (found < 0) {
        unavailable_ =
            "sleep, wake and power-off go unnoticed: logind does not answer on the system bus (" +
            busErrorText(found, &error) + ")";
        sd_bus_error_free(&error);
        connection_.reset();
        return;
    }
    // logind answers in microseconds: 5000000 makes a limit of five seconds.
    delayLimit_ = std::chrono::microseconds(delayUsec);
    // From here to start() the calling thread still has the connection to itself; afterwards only
    // the bus thread may use it.
    sd_bus_match_signal(bus, &signalSlots_[0], kService, kPath, kManager, "PrepareForSleep",
                        &LogindSignals::announced<false>, this);
    sd_bus_match_signal(bus, &signalSlots_[1], kService, kPath, kManager, "PrepareForShutdown",
                        &LogindSignals::announced<true>, this);
    takeDelayLock();
    // Set before start(), since the bus thread reads it without a lock. It captures nothing and so
    // does not depend on this object's lifetime.
    connection_->onDisconnected = [] {
        Logger("PowerEvents")
            .log(
                "The system bus went away; sleep, wake and power-off go "
                "unnoticed until the daemon starts again");
    };
    connection_->start();
}

void LogindPowerEvents::takeDelayLock() {
    // A lock already held is kept; overwriting lockFd_ would leak a descriptor that goes on
    // delaying logind. If the call below fails, lockFd_ stays -1 and events are still delivered,
    // only without the delay.
    if (holdsDelayLock()) {
        return;
    }
    sd_bus_error error = SD_BUS_ERROR_NULL;
    sd_bus_message* reply = nullptr;
    const int called = sd_bus_call_method(connection_->bus(), kService, kPath, kManager, "Inhibit",
                                          &error, &reply, "ssss", "sleep:shutdown", "Orvex",
                                          "Sleep and shut-down launchers run first", "delay");
    int fd = -1;
    if (called >= 0 && sd_bus_message_read(reply, "h", &fd) >= 0) {
        // The descriptor belongs to the reply; the lock lasts as long as our own copy.
        std::lock_guard lock(lockMutex_);
        // The copy is numbered 3 or higher, clear of the standard streams, and closes on exec so
        // that a child process cannot keep the lock alive.
        lockFd_ = ::fcntl(fd, F_DUPFD_CLOEXEC, 3);
    }
    sd_bus_message_unref(reply);
    sd_bus_error_free(&error);
}

void LogindPowerEvents::announced(bool preparing, bool shutdown) {
    if (!preparing) {
        // Awake again, or the shut-down was called off: the next one needs its lock.
        takeDelayLock();
        if (shutdown) {
            return;
        }
    }
    // The posted task may run after this object is gone, so it must not hold a bare pointer.
    std::weak_ptr<LogindPowerEvents> weak = weak_from_this();
    mainLoop_.post([weak, preparing, shutdown] {
        if (auto self = weak.lock()) {
            if (preparing) {
                self->deliver(shutdown);
            } else {
                // A wake ends the wait of the sleep before it, whatever is still running.
                self->holdTimer_.cancel();
                self->onDidWake.emit();
            }
        }
    });
}

void LogindPowerEvents::deliver(bool shutdown) {
    // The handlers run before the first check, so that runs they start at once already count as
    // pending.
    if (shutdown) {
        onWillPowerOff.emit();
    } else {
        onWillSleep.emit();
    }
    // Ends the checks of an earlier announcement, leaving one chain with one deadline.
    holdTimer_.cancel();
    releaseWhenIdle(mainLoop_.clock().now() + delayLimit_);
}

void LogindPowerEvents::releaseWhenIdle(MonotonicTime deadline) {
    // With no callback set the lock goes at once. Otherwise the same deadline is passed from check
    // to check: a limit of 5 s allows about 100 checks, 50 ms apart.
    if (!runsPending_ || !runsPending_() || mainLoop_.clock().now() >= deadline) {
        releaseDelayLock();
        return;
    }
    std::weak_ptr<LogindPowerEvents> weak = weak_from_this();
    holdTimer_ = mainLoop_.asyncAfter(pendingCheckInterval, [weak, deadline] {
        if (auto self = weak.lock()) {
            self->releaseWhenIdle(deadline);
        }
    });
}

// Closing the descriptor is what tells logind to go ahead. Calling this again without a lock does
// nothing.
void LogindPowerEvents::releaseDelayLock() {
    std::lock_guard lock(lockMutex_);
    if (lockFd_ >= 0) {
        ::close(lockFd_);
        lockFd_ = -1;
    }
}

bool LogindPowerEvents::holdsDelayLock() const {
    std::lock_guard lock(lockMutex_);
    return lockFd_ >= 0;
}

}  // namespace orvex
