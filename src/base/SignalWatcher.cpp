#include "base/SignalWatcher.h"

#include <pthread.h>

namespace orvex {

namespace {
// Sent to the watcher itself so that sigwait returns when the daemon is shutting down.
constexpr int kWakeSignal = SIGUSR2;
}  // namespace

SignalWatcher::SignalWatcher(std::initializer_list<int> signals) {
    sigemptyset(&signals_);
    for (int signal : signals) {
        sigaddset(&signals_, signal);
    }
    sigaddset(&signals_, kWakeSignal);
    pthread_sigmask(SIG_BLOCK, &signals_, nullptr);
}

SignalWatcher::~SignalWatcher() {
    if (thread_.joinable()) {
        pthread_kill(thread_.native_handle(), kWakeSignal);
        thread_.join();
    }
}

void SignalWatcher::start(std::function<void(int)> onSignal) {
    thread_ = std::thread([this, onSignal = std::move(onSignal)] {
        while (true) {
            int signal = 0;
            if (sigwait(&signals_, &signal) != 0 || signal == kWakeSignal) {
                return;
            }
            onSignal(signal);
        }
    });
}

}  // namespace orvex
