/*
 * Opens an sd-bus connection and serves it from one thread that sleeps in poll() on two
 * descriptors, the bus's own and an eventfd. Other threads queue work under the mutex and write to
 * the eventfd; the loop wakes, takes the whole queue, runs it, then dispatches what the bus
 * delivered and works out how long to sleep. The mutex guards the queue and the two end flags, not
 * the bus handle, which the hand-over keeps to one thread.
 */
#include "platform/linux/dbus/BusConnection.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <systemd/sd-bus.h>
#include <unistd.h>

#include <cstring>
#include <ctime>
#include <future>

namespace orvex {

// `error` must point to an sd_bus_error or be null. sd-bus returns negative errno values, so the
// sign is turned first: -2 gives the text of errno 2.
std::string busErrorText(int result, const void* error) {
    const auto* busError = static_cast<const sd_bus_error*>(error);
    if (busError != nullptr && busError->message != nullptr) {
        return busError->message;
    }
    return std::strerror(result < 0 ? -result : result);
}

BusConnection::BusConnection(Bus bus, const std::optional<std::string>& address) {
    int result = 0;
    if (address) {
        result = sd_bus_new(&bus_);
        if (result >= 0) {
            sd_bus_set_address(bus_, address->c_str());
            // Makes the start say Hello, which a message bus demands before it routes anything.
            sd_bus_set_bus_client(bus_, 1);
            result = sd_bus_start(bus_);
        }
    } else {
        result = bus == Bus::system ? sd_bus_open_system(&bus_) : sd_bus_open_user(&bus_);
    }
    if (result < 0) {
        // The destructor does not run when the constructor throws, so the handle is dropped here.
        bus_ = sd_bus_unref(bus_);
        throw BusConnectionError(
            std::string(bus == Bus::system ? "the system bus" : "the session bus") +
            " is not reachable (" + busErrorText(result, nullptr) + ")");
    }
    wakeFd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
}

BusConnection::~BusConnection() {
    {
        std::lock_guard lock(mutex_);
        // Set before the wake, so that the loop finds it on its next pass; work still queued then
        // is not run.
        stopping_ = true;
    }
    if (thread_.joinable()) {
        const uint64_t one = 1;
        [[maybe_unused]] const ssize_t written = ::write(wakeFd_, &one, sizeof one);
        thread_.join();
    }
    sd_bus_flush_close_unref(bus_);
    if (wakeFd_ >= 0) {
        ::close(wakeFd_);
    }
}

void BusConnection::start() {
    thread_ = std::thread([this] { serve(); });
}

void BusConnection::post(std::function<void(sd_bus*)> work) {
    std::lock_guard lock(mutex_);
    // serve() sets finished_ and takes its last batch under this same lock, so an item is either
    // in that batch or refused here.
    if (stopping_ || finished_) {
        return;
    }
    pending_.push_back(std::move(work));
    const uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = ::write(wakeFd_, &one, sizeof one);
}

void BusConnection::run(const std::function<void(sd_bus*)>& work) {
    // On the connection's own thread, waiting would block the very loop that has to run the work.
    bool runHere = !thread_.joinable() || thread_.get_id() == std::this_thread::get_id();
    {
        std::lock_guard lock(mutex_);
        runHere = runHere || finished_;
    }
    if (runHere) {
        work(bus_);
        return;
    }
    auto done = std::make_shared<std::promise<void>>();
    auto future = done->get_future();
    // `work` can be captured by reference because the caller stays in wait() until it has run.
    post([&work, done](sd_bus* bus) {
        work(bus);
        done->set_value();
    });
    future.wait();
}

void BusConnection::serve() {
    for (;;) {
        std::vector<std::function<void(sd_bus*)>> work;
        {
            std::lock_guard lock(mutex_);
            if (stopping_) {
                return;
            }
            // Swapped out so that items run without the lock and may call post() themselves.
            work.swap(pending_);
        }
        for (auto& item : work) {
            item(bus_);
        }
        int result = 0;
        // A positive result means something was handled and more may be queued; 0 means it is time
        // to sleep.
        do {
            result = sd_bus_process(bus_, nullptr);
        } while (result > 0);
        if (result < 0) {
            // Work handed over meanwhile still runs, so that nobody waits for it forever.
            std::vector<std::function<void(sd_bus*)>> left;
            {
                std::lock_guard lock(mutex_);
                finished_ = true;
                left.swap(pending_);
            }
            for (auto& item : left) {
                item(bus_);
            }
            if (onDisconnected) {
                onDisconnected();
            }
            return;
        }
        pollfd fds[2] = {{sd_bus_get_fd(bus_), static_cast<short>(sd_bus_get_events(bus_)), 0},
                         {wakeFd_, POLLIN, 0}};
        uint64_t until = 0;
        int timeout = -1;
        if (sd_bus_get_timeout(bus_, &until) >= 0 && until != UINT64_MAX) {
            timespec now{};
            ::clock_gettime(CLOCK_MONOTONIC, &now);
            const uint64_t nowUsec = uint64_t(now.tv_sec) * 1000000 + uint64_t(now.tv_nsec) / 1000;
            // `until` is an absolute monotonic time in microseconds. The rest is rounded up to
            // milliseconds, 1500 becoming 2, since rounding down would wake the loop before the
            // deadline and make it spin.
            timeout = until <= nowUsec ? 0 : static_cast<int>((until - nowUsec + 999) / 1000);
        }
        ::poll(fds, 2, timeout);
        if (fds[1].revents & POLLIN) {
            uint64_t count = 0;
            // Resets the counter, however many wakes it gathered; left unread, it would make each
            // later poll() return at once.
            [[maybe_unused]] const ssize_t read = ::read(wakeFd_, &count, sizeof count);
        }
    }
}

}  // namespace orvex
