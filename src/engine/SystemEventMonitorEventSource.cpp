#include "engine/SystemEventMonitorEventSource.h"

#include "engine/OXEngine.h"
#include "triggers/SystemEventMonitor.h"

namespace orvex {

SystemEventMonitorEventSource::SystemEventMonitorEventSource(
    std::shared_ptr<SystemEventMonitor> monitor)
    : monitor_(std::move(monitor)) {}

void SystemEventMonitorEventSource::start(OXEngine& engine) {
    monitor_->onEvent = [weak = engine.weak_from_this()](SystemEvent event) {
        if (auto engine = weak.lock()) {
            engine->handleSystemEvent(event);
        }
    };
    // A second start without a stop would subscribe twice and deliver every event twice.
    if (!monitor_->isStarted()) {
        monitor_->start();
    }
}

void SystemEventMonitorEventSource::stop() {
    monitor_->stop();
    // A probe started before the stop still answers; without a callback its answer goes nowhere.
    monitor_->onEvent = nullptr;
}

}  // namespace orvex
