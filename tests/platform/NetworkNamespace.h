#pragma once

#include <sched.h>

#include <cerrno>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <mutex>
#include <optional>
#include <queue>
#include <string>
#include <thread>

namespace orvex::testing {

// A network namespace of the test's own, entered by one thread only, so that the rest of the
// test process keeps the machine's network. Work run there (opening a socket, running `ip`)
// happens inside it; what it starts stays inside it too. The namespace ends with the object.
class NetworkNamespace {
  public:
    NetworkNamespace() : thread_([this] { serve(); }) {
        run([this] {
            if (::unshare(CLONE_NEWNET) != 0) {
                unavailable_ =
                    std::string("cannot make a network namespace: ") + std::strerror(errno);
            }
        });
    }
    ~NetworkNamespace() {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        wake_.notify_all();
        thread_.join();
    }

    // Why the machine cannot make one (no CAP_SYS_ADMIN, say), when it cannot.
    const std::optional<std::string>& unavailableReason() const { return unavailable_; }

    // Runs `work` inside the namespace and waits for it.
    void run(const std::function<void()>& work) {
        std::unique_lock lock(mutex_);
        bool done = false;
        tasks_.push([&] {
            work();
            std::lock_guard doneLock(mutex_);
            done = true;
            wake_.notify_all();
        });
        wake_.notify_all();
        wake_.wait(lock, [&] { return done; });
    }
    // Runs a shell command inside the namespace; true when it succeeded.
    bool shell(const std::string& command) {
        int status = -1;
        run([&] { status = std::system((command + " 2>/dev/null").c_str()); });
        return status == 0;
    }

  private:
    void serve() {
        for (;;) {
            std::function<void()> task;
            {
                std::unique_lock lock(mutex_);
                wake_.wait(lock, [this] { return stopping_ || !tasks_.empty(); });
                if (tasks_.empty()) {
                    return;
                }
                task = std::move(tasks_.front());
                tasks_.pop();
            }
            task();
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    std::queue<std::function<void()>> tasks_;
    bool stopping_ = false;
    std::optional<std::string> unavailable_;
    std::thread thread_;
};

}  // namespace orvex::testing
