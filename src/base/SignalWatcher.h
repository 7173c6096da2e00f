#pragma once

#include <csignal>
#include <functional>
#include <initializer_list>

#include "base/RunLoop.h"

namespace orvex {

// Turns signals into a callback on the main loop, read from a signalfd that the loop watches.
// The constructor blocks the signals in the calling thread, and so in every thread started after
// it, so that they are only ever taken from the descriptor, between two tasks of the loop, and
// never interrupt a half-written file. Construct it first thing in main, before any other thread
// starts. The signals stay blocked after it is destroyed.
class SignalWatcher {
  public:
    explicit SignalWatcher(std::initializer_list<int> signals);
    ~SignalWatcher();
    SignalWatcher(const SignalWatcher&) = delete;
    SignalWatcher& operator=(const SignalWatcher&) = delete;

    // Starts watching on `loop`, which must outlive the watcher; `onSignal` runs on the loop for
    // every signal taken. Throws std::system_error when the kernel refuses the descriptor.
    void start(RunLoop& loop, std::function<void(int)> onSignal);

  private:
    sigset_t signals_{};
    int fd_ = -1;
    WatchHandle watch_;
};

}  // namespace orvex
