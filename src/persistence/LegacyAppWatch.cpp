#include "persistence/LegacyAppWatch.h"

namespace orvex {

LegacyAppWatch::LegacyAppWatch(RunLoop& loop, Started onStarted, Finder find, Duration interval)
    : loop_(loop), onStarted_(std::move(onStarted)), find_(std::move(find)), interval_(interval) {}

void LegacyAppWatch::start() {
    if (isWatching()) {
        return;
    }
    reported_ = find_().has_value();
    // The timer is cancelled in stop(), on this thread, before the watch can go.
    timer_ = loop_.scheduleRepeating(interval_, [this] { look(); });
}

void LegacyAppWatch::stop() {
    timer_.cancel();
}

void LegacyAppWatch::look() {
    const auto running = find_();
    if (running && !reported_ && onStarted_) {
        onStarted_(*running);
    }
    reported_ = running.has_value();
}

}  // namespace orvex
