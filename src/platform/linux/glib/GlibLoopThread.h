#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <set>
#include <thread>

#include "base/Executor.h"

namespace orvex {

// The one thread of this process that runs GLib's default main context: GTK's windows and the
// accessibility client (whose connection dispatches on that context) live there and nowhere
// else. The thread starts on the first task posted, so a daemon that never shows a window nor
// reads another application's interface never pays for it. Other threads reach it only by
// posting tasks (or sync(), which posts and waits); nothing it owns is shared. Safe from any
// thread; destroying it stops the loop and drops the tasks not yet run.
class GlibLoopThread final : public Executor {
  public:
    GlibLoopThread() = default;
    ~GlibLoopThread() override;
    GlibLoopThread(const GlibLoopThread&) = delete;
    GlibLoopThread& operator=(const GlibLoopThread&) = delete;

    void post(Task task) override;
    bool isCurrent() const override;
    // Whether the thread has been started (for the daemon's status and the idle-cost checks).
    bool isRunning() const { return started_.load(); }

  private:
    struct Posted;
    void startOnce();
    void run();
    void finished(const Posted& posted);

    std::once_flag once_;
    std::atomic<bool> started_{false};
    std::atomic<std::thread::id> threadId_{};
    std::thread thread_;
    struct Loop;
    std::shared_ptr<Loop> loop_;
    // The idle sources still waiting to run, so that a loop being destroyed can drop them and
    // their waiters learn it at once.
    std::mutex pendingMutex_;
    std::set<unsigned> pending_;
};

}  // namespace orvex
