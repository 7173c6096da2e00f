/*
 * Runs one X connection on its own thread, with an eventfd to interrupt the wait. Each pass of the
 * loop runs posted tasks, then due timers, then the queued X events, and sleeps in poll only when
 * no task is left. The mutex guards just the task list and the stop flag; the timers have no lock,
 * so they belong to the thread alone.
 */
#include "platform/linux/x11/X11EventThread.h"

#include <X11/Xlib.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <stdexcept>

namespace orvex::x11 {

X11EventThread::X11EventThread(DisplayPtr display, std::function<void(XEvent&)> onEvent,
                               std::function<void()> onBroken)
    : display_(std::move(display)), onEvent_(std::move(onEvent)), onBroken_(std::move(onBroken)) {
    wakeFd_ = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (wakeFd_ < 0) {
        throw std::runtime_error("cannot create the X thread's wake-up descriptor");
    }
    // Started last, because run() uses the wake-up descriptor at once.
    thread_ = std::thread([this] { run(); });
}

X11EventThread::~X11EventThread() {
    stop();
    ::close(wakeFd_);
}

void X11EventThread::stop() {
    if (!thread_.joinable()) {
        return;
    }
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    // The eventfd keeps its count until read, so a wake-up written before the thread reaches poll
    // still ends that poll at once.
    const uint64_t one = 1;
    (void)!::write(wakeFd_, &one, sizeof one);
    thread_.join();
}

void X11EventThread::post(std::function<void()> task) {
    {
        std::lock_guard lock(mutex_);
        tasks_.push_back(std::move(task));
    }
    const uint64_t one = 1;
    (void)!::write(wakeFd_, &one, sizeof one);
}

uint64_t X11EventThread::setTimer(Clock::time_point when, std::function<void()> task) {
    const uint64_t id = nextTimerId_++;
    timers_.emplace(when, std::pair{id, std::move(task)});
    return id;
}

void X11EventThread::cancelTimer(uint64_t id) {
    std::erase_if(timers_, [id](const auto& entry) { return entry.second.first == id; });
}

void X11EventThread::runTasks() {
    std::vector<std::function<void()>> tasks;
    {
        std::lock_guard lock(mutex_);
        // Taking the whole list lets tasks run without the lock, so a task may itself call post();
        // what it adds waits for the next pass.
        tasks.swap(tasks_);
    }
    for (auto& task : tasks) {
        task();
    }
}

void X11EventThread::runDueTimers() {
    while (!timers_.empty() && timers_.begin()->first <= Clock::now()) {
        // The entry leaves the map before its task runs, so the task can set or cancel timers
        // freely.
        auto task = std::move(timers_.begin()->second.second);
        timers_.erase(timers_.begin());
        task();
    }
}

void X11EventThread::run() {
    Display* display = display_.get();
    for (;;) {
        runTasks();
        runDueTimers();
        if (!broken_) {
            // XPending also flushes buffered requests and counts events Xlib has already read,
            // which poll on the socket would not report.
            while (XPending(display) > 0) {
                XEvent event;
                XNextEvent(display, &event);
                onEvent_(event);
            }
            if (x11::isBroken(display)) {
                broken_ = true;
                if (onBroken_) {
                    onBroken_();
                }
            }
        }
        {
            std::lock_guard lock(mutex_);
            if (stopping_) {
                break;
            }
            if (!tasks_.empty()) {
                continue;
            }
        }
        int timeout = -1;
        if (!timers_.empty()) {
            // Rounding up matters: 0.4 ms left becomes 1, where 0 would spin until the timer is
            // due.
            const auto left =
                std::chrono::ceil<std::chrono::milliseconds>(timers_.begin()->first - Clock::now());
            timeout = static_cast<int>(std::max<int64_t>(0, left.count()));
        }
        // poll skips a negative descriptor, so a broken connection leaves only the wake-up and the
        // timers.
        pollfd fds[2] = {{wakeFd_, POLLIN, 0},
                         {broken_ ? -1 : ConnectionNumber(display), POLLIN, 0}};
        ::poll(fds, 2, timeout);
        if ((fds[0].revents & POLLIN) != 0) {
            uint64_t count = 0;
            (void)!::read(wakeFd_, &count, sizeof count);
        }
        if (!broken_ && (fds[1].revents & (POLLHUP | POLLERR)) != 0) {
            // A closed socket shows as readable with nothing to read, which XPending takes for
            // "no events"; a round trip reads the end of the stream and marks the display broken.
            XSync(display, False);
        }
    }
    // Tasks posted before the stop still run, so a call() waiting on one gets its result.
    runTasks();
}

}  // namespace orvex::x11
