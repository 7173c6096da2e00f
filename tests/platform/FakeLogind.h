/*
 * Plays the part of the login manager on a message bus, so that code which takes sleep and
 * shutdown locks can be tested. The constructor connects, publishes the object, claims the name
 * and starts a thread that serves calls. Each Inhibit call makes a pipe: the caller gets the write
 * end, and the read end stays here to tell whether the lock is still held. The test thread sends
 * signals and counts locks, and one mutex keeps it apart from the thread handling bus messages.
 */
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <systemd/sd-bus.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace orvex::testing {

// A stand-in for systemd-logind on a private bus: it owns org.freedesktop.login1, answers
// Inhibit with one end of a pipe (the lock lasts while the caller keeps that end open), tells its
// delay limit, and emits PrepareForSleep and PrepareForShutdown when the test says.
class FakeLogind {
  public:
    // The bus at the given address must already be running; a failed step throws.
    FakeLogind(const std::string& address, std::chrono::microseconds delayLimit)
        : delayUsec_(static_cast<uint64_t>(delayLimit.count())) {
        check(sd_bus_new(&bus_), "sd_bus_new");
        sd_bus_set_address(bus_, address.c_str());
        // Makes the connection introduce itself to the bus daemon, which it must do before it can
        // own a name.
        sd_bus_set_bus_client(bus_, 1);
        check(sd_bus_start(bus_), "sd_bus_start");
        // Published before the name is claimed, so a client that sees the name also finds the
        // object.
        check(sd_bus_add_object_vtable(bus_, nullptr, "/org/freedesktop/login1",
                                       "org.freedesktop.login1.Manager", kVtable, this),
              "vtable");
        check(sd_bus_request_name(bus_, "org.freedesktop.login1", 0), "request name");
        thread_ = std::thread([this] { serve(); });
    }
    ~FakeLogind() {
        // The thread must have ended before the bus and the read ends are released, as it uses
        // both.
        stop_ = true;
        thread_.join();
        sd_bus_flush_close_unref(bus_);
        for (const Lock& lock : locks_) {
            ::close(lock.readEnd);
        }
    }

    void emit(const char* signal, bool value) {
        std::lock_guard lock(mutex_);
        sd_bus_emit_signal(bus_, "/org/freedesktop/login1", "org.freedesktop.login1.Manager",
                           signal, "b", value ? 1 : 0);
        // Sends the signal now instead of leaving it in the queue.
        sd_bus_flush(bus_);
    }

    struct Lock {
        std::string what, who, mode;
        // Owned by FakeLogind, which closes it at the end. Copies returned by lock() share the
        // descriptor and must not close it.
        int readEnd = -1;
    };
    // How many locks were asked for, and how many of them are still held.
    size_t locksTaken() const {
        std::lock_guard lock(mutex_);
        return locks_.size();
    }
    size_t locksHeld() const {
        std::lock_guard lock(mutex_);
        size_t held = 0;
        for (const Lock& each : locks_) {
            pollfd fd{each.readEnd, POLLIN, 0};
            // With no wait, poll returns 0 while a write end is open, since nothing is written to
            // the pipe. Once the last write end closes, it reports a hangup and returns 1, so the
            // lock no longer counts.
            held += ::poll(&fd, 1, 0) == 0 ? 1 : 0;
        }
        return held;
    }
    // Locks are numbered from 0 in the order they were asked for, released ones included. An index
    // beyond the end throws.
    Lock lock(size_t index) const {
        std::lock_guard lock(mutex_);
        return locks_.at(index);
    }

  private:
    static void check(int result, const char* what) {
        if (result < 0) {
            throw std::runtime_error(std::string("fake logind: ") + what + " failed");
        }
    }

    // Called from sd_bus_process inside serve, which already holds the mutex. Locking it again
    // here would deadlock.
    static int inhibit(sd_bus_message* message, void* userdata, sd_bus_error*) {
        auto* self = static_cast<FakeLogind*>(userdata);
        const char *what = nullptr, *who = nullptr, *why = nullptr, *mode = nullptr;
        if (sd_bus_message_read(message, "ssss", &what, &who, &why, &mode) < 0) {
            return -EINVAL;
        }
        int ends[2];
        if (::pipe2(ends, O_CLOEXEC) != 0) {
            return -errno;
        }
        self->locks_.push_back({what, who, mode, ends[0]});
        // The message carries its own duplicate of the write end. The one here must be closed, or
        // the lock would seem held after the caller let go.
        const int replied = sd_bus_reply_method_return(message, "h", ends[1]);
        ::close(ends[1]);
        return replied;
    }

    static int delayProperty(sd_bus*, const char*, const char*, const char*, sd_bus_message* reply,
                             void* userdata, sd_bus_error*) {
        // The property is a 64-bit count of microseconds, so a limit of 5 s is sent as 5000000.
        return sd_bus_message_append(reply, "t", static_cast<FakeLogind*>(userdata)->delayUsec_);
    }

    void serve() {
        while (!stop_) {
            {
                std::lock_guard lock(mutex_);
                while (sd_bus_process(bus_, nullptr) > 0) {
                }
            }
            // Waits without the mutex, so the test thread can emit signals and count locks
            // meanwhile. The limit of 5000 microseconds also bounds how long a stop goes
            // unnoticed.
            sd_bus_wait(bus_, 5000);
        }
    }

    static constexpr sd_bus_vtable kVtable[] = {
        SD_BUS_VTABLE_START(0),
        SD_BUS_METHOD("Inhibit", "ssss", "h", &FakeLogind::inhibit, SD_BUS_VTABLE_UNPRIVILEGED),
        SD_BUS_PROPERTY("InhibitDelayMaxUSec", "t", &FakeLogind::delayProperty, 0, 0),
        SD_BUS_SIGNAL("PrepareForSleep", "b", 0),
        SD_BUS_SIGNAL("PrepareForShutdown", "b", 0),
        SD_BUS_VTABLE_END,
    };

    sd_bus* bus_ = nullptr;
    uint64_t delayUsec_;
    mutable std::mutex mutex_;
    std::vector<Lock> locks_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

}  // namespace orvex::testing
