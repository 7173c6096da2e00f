#pragma once

#include <csignal>
#include <functional>
#include <initializer_list>
#include <thread>

namespace orvex {

// Turns termination signals into a callback on a thread of its own. The constructor blocks the
// signals in the calling thread, and so in every thread started after it; the watcher thread
// takes them with sigwait. Construct it first thing in main, before any other thread starts.
class SignalWatcher {
  public:
    explicit SignalWatcher(std::initializer_list<int> signals);
    ~SignalWatcher();
    SignalWatcher(const SignalWatcher&) = delete;
    SignalWatcher& operator=(const SignalWatcher&) = delete;

    // Starts watching; `onSignal` runs on the watcher thread for every signal taken.
    void start(std::function<void(int)> onSignal);

  private:
    sigset_t signals_{};
    std::thread thread_;
};

}  // namespace orvex
