/*
 * Keeps stop handlers under a mutex and runs them from the main loop, whichever of onStop and
 * requestStop comes first.
 */
#include "plugins/StopSignal.h"

#include "base/RunLoop.h"

namespace orvex {

std::shared_ptr<StopSignal> StopSignal::create(RunLoop& loop) {
    return std::shared_ptr<StopSignal>(new StopSignal(loop));
}

void StopSignal::onStop(std::function<void()> handler) {
    {
        std::lock_guard lock(mutex_);
        handlers_.push_back(std::move(handler));
    }
    // Read after the handler is stored: a stop that arrives in between finds it in the list, and
    // an earlier one is seen here.
    if (stopRequested()) {
        deliverSoon();
    }
}

void StopSignal::requestStop() {
    if (!stopRequested_.exchange(true)) {
        deliverSoon();
    }
}

void StopSignal::dropHandlers() {
    std::lock_guard lock(mutex_);
    handlers_.clear();
}

void StopSignal::deliverSoon() {
    // A weak pointer keeps a queued task from prolonging the signal's life; if the signal is gone,
    // the task does nothing.
    loop_.post([weak = weak_from_this()] {
        auto self = weak.lock();
        if (!self) {
            return;
        }
        std::vector<std::function<void()>> handlers;
        {
            std::lock_guard lock(self->mutex_);
            // Swapping empties the list, so a second delivery can't repeat a handler. The calls
            // then run unlocked, so a handler may itself call onStop.
            handlers.swap(self->handlers_);
        }
        for (const auto& handler : handlers) {
            handler();
        }
    });
}

}  // namespace orvex
