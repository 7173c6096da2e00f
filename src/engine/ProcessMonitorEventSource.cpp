#include "engine/ProcessMonitorEventSource.h"

#include "engine/OXEngine.h"
#include "triggers/ProcessMonitor.h"

namespace orvex {

ProcessMonitorEventSource::ProcessMonitorEventSource(std::shared_ptr<ProcessMonitor> monitor)
    : monitor_(std::move(monitor)) {}

void ProcessMonitorEventSource::start(OXEngine& engine) {
    // The monitor outlives a stopped engine and may outlive a released one; its callbacks hold
    // the engine weakly and do nothing once it is gone.
    const std::weak_ptr<OXEngine> weak = engine.weak_from_this();
    monitor_->onFrontAppChanged = [weak](const std::optional<AppInfo>& previous,
                                         const AppInfo& current) {
        if (auto engine = weak.lock()) {
            engine->handleFrontAppChanged(previous, current);
        }
    };
    monitor_->onAppLaunched = [weak](const AppInfo& app) {
        if (auto engine = weak.lock()) {
            engine->handleAppLaunched(app);
        }
    };
    monitor_->onAppTerminated = [weak](const AppInfo& app) {
        if (auto engine = weak.lock()) {
            engine->handleAppTerminated(app);
        }
    };
    // A second start without a stop would subscribe twice and deliver every event twice.
    if (!monitor_->isStarted()) {
        monitor_->start();
    }
    // The engine evaluates its contexts right after its sources start, against this.
    engine.setFrontApp(monitor_->frontApp);
}

void ProcessMonitorEventSource::stop() {
    monitor_->stop();
}

}  // namespace orvex
