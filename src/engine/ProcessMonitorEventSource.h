#pragma once

#include <memory>

#include "engine/EngineEventSource.h"

namespace orvex {

class ProcessMonitor;

// Connects the process monitor to the engine while it runs: the application brought to the front
// reaches handleFrontAppChanged, launched and quit applications reach handleAppLaunched and
// handleAppTerminated. Starting also hands the engine the application already in front, so that
// the contexts evaluated at start see it without any launcher firing.
//
// Lives on the main thread with the engine and the monitor; start() and stop() are called there.
class ProcessMonitorEventSource final : public EngineEventSource {
  public:
    explicit ProcessMonitorEventSource(std::shared_ptr<ProcessMonitor> monitor);

    void start(OXEngine& engine) override;
    void stop() override;

    const std::shared_ptr<ProcessMonitor>& monitor() const { return monitor_; }

  private:
    std::shared_ptr<ProcessMonitor> monitor_;
};

}  // namespace orvex
