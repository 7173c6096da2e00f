#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/linux/x11/X11Connection.h"

union _XEvent;

namespace orvex::x11 {

// One X connection and the thread that owns it: the thread waits on the connection's descriptor,
// hands each event to `onEvent`, runs the tasks posted to it and the timers it set. Only that
// thread touches the connection; other threads reach it through post() and call(). The thread
// stays on purpose: a keyboard frozen by a grab is let go after its time, and other clients'
// clipboard requests are served, even while the main loop is busy with a long shortcut.
class X11EventThread {
  public:
    using Clock = std::chrono::steady_clock;

    // Takes the connection; the handler runs on the new thread for every event. `onBroken` runs
    // there once when the server goes away, after which the thread only drains its tasks.
    X11EventThread(DisplayPtr display, std::function<void(_XEvent&)> onEvent,
                   std::function<void()> onBroken);
    // Stops and joins the thread, then closes the connection.
    ~X11EventThread();
    // Stops and joins the thread, leaving the object (and so the owner's handlers) usable until
    // it goes; the destructor calls it too.
    void stop();
    X11EventThread(const X11EventThread&) = delete;
    X11EventThread& operator=(const X11EventThread&) = delete;

    _XDisplay* display() const { return display_.get(); }
    bool isBroken() const { return broken_; }
    bool isCurrent() const { return std::this_thread::get_id() == thread_.get_id(); }

    // Runs `task` on the thread, in order with the other tasks.
    void post(std::function<void()> task);
    // Runs `task` on the thread and waits for its result (or runs it in place on the thread).
    template <typename F>
    auto call(F task) -> decltype(task()) {
        if (isCurrent()) {
            return task();
        }
        std::packaged_task<decltype(task())()> packaged(std::move(task));
        auto result = packaged.get_future();
        post([&packaged] { packaged(); });
        return result.get();
    }

    // Thread only: runs `task` at `when` unless cancelled first. Returns an id for cancelTimer.
    uint64_t setTimer(Clock::time_point when, std::function<void()> task);
    void cancelTimer(uint64_t id);

  private:
    void run();
    void runTasks();
    void runDueTimers();

    DisplayPtr display_;
    std::function<void(_XEvent&)> onEvent_;
    std::function<void()> onBroken_;
    int wakeFd_ = -1;
    std::mutex mutex_;
    std::vector<std::function<void()>> tasks_;
    bool stopping_ = false;
    std::atomic<bool> broken_{false};
    std::multimap<Clock::time_point, std::pair<uint64_t, std::function<void()>>> timers_;
    uint64_t nextTimerId_ = 1;
    std::thread thread_;
};

}  // namespace orvex::x11
