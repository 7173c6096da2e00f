#pragma once

#include <memory>

#include "engine/EngineEventSource.h"

namespace orvex {

class SystemEventMonitor;

// Connects the system event monitor to the engine while it runs: sleep, wake, power-off and the
// answers of the reachability probes reach handleSystemEvent. Stopping also drops the callback,
// so that a probe still under way when the engine stops fires nothing when it answers.
//
// Lives on the main thread with the engine and the monitor; start() and stop() are called there.
class SystemEventMonitorEventSource final : public EngineEventSource {
  public:
    explicit SystemEventMonitorEventSource(std::shared_ptr<SystemEventMonitor> monitor);

    void start(OXEngine& engine) override;
    void stop() override;

    const std::shared_ptr<SystemEventMonitor>& monitor() const { return monitor_; }

  private:
    std::shared_ptr<SystemEventMonitor> monitor_;
};

}  // namespace orvex
