#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "base/Clock.h"
#include "base/Executor.h"
#include "base/RunLoop.h"
#include "base/ThreadQueue.h"
#include "platform/EventChannel.h"
#include "triggers/SystemEvent.h"

namespace orvex {

class NetworkEvents;
class PowerEvents;

// Turns the machine's power notifications (sleep, wake, power-off) and network configuration
// changes into SystemEvents for the engine. A network change says only that reachability may
// differ, so it starts a probe of a well-known web address, whose answer becomes one
// networkGained or networkLost. A probe can block for its whole time-out, so probes run one at a
// time on a queue of their own, never on the pool that runs shortcuts; a change that comes while
// a probe waits to start is answered by that probe, which asks later than the change did, so a
// burst of changes costs one probe and gives one event for the state it ends in.
//
// Lives on the main thread: create, start, stop and destroy it there, where onEvent is always
// called. Probes run on the probe queue and hand their answer back to the main loop; a monitor
// destroyed meanwhile drops the answer. Create it through create(), since every observer and
// probe holds it weakly.
class SystemEventMonitor : public std::enable_shared_from_this<SystemEventMonitor> {
  public:
    // Any always-available HTTPS site will do; hosts and tests may point the probe elsewhere.
    static constexpr std::string_view defaultProbeURL = "https://example.com/";
    static constexpr Duration probeTimeout = std::chrono::seconds(5);

    // `probeQueue` runs the blocking probes, in order.
    static std::shared_ptr<SystemEventMonitor> create(RunLoop& loop,
                                                      std::shared_ptr<PowerEvents> powerEvents,
                                                      std::shared_ptr<NetworkEvents> networkEvents,
                                                      Executor& probeQueue = sharedProbeQueue());
    ~SystemEventMonitor();
    // The process's queue for reachability probes: one thread, created on first use.
    static SerialQueue& sharedProbeQueue();
    SystemEventMonitor(const SystemEventMonitor&) = delete;
    SystemEventMonitor& operator=(const SystemEventMonitor&) = delete;

    // Subscribes to sleep, wake, power-off and network changes, in that order. Starting again
    // without stopping subscribes a second time, and every event is then delivered twice.
    void start();
    // Removes every subscription. A probe already under way still reports its answer.
    void stop();

    // The subscriptions in registration order; empty while stopped.
    size_t observerCount() const { return observers_.size(); }
    bool isStarted() const { return !observers_.empty(); }

    // The address the probe asks; read when a probe starts.
    const std::string& probeURL() const { return probeURL_; }
    void setProbeURL(std::string url) { probeURL_ = std::move(url); }

    // How a probe asks the address; the HTTP HEAD request of ReachabilityProbe unless replaced
    // (a simulation answers from its script and never touches the network). Called on the probe
    // queue; read when a probe starts.
    using Probe = std::function<bool(const std::string& url, Duration timeout)>;
    void setProbe(Probe probe) { probe_ = std::move(probe); }

    std::function<void(SystemEvent)> onEvent;

  private:
    // The probes' way back to the main loop. The monitor closes it when it is destroyed, so a
    // probe that finishes later never posts to a loop that may be gone too.
    struct LoopGate {
        std::mutex mutex;
        RunLoop* loop = nullptr;
        // True from a change until its probe starts; later changes then ask nothing more.
        bool probeWaiting = false;
    };

    SystemEventMonitor(RunLoop& loop, std::shared_ptr<PowerEvents> powerEvents,
                       std::shared_ptr<NetworkEvents> networkEvents, Executor& probeQueue);

    void deliver(SystemEvent event);
    void startProbe();

    std::shared_ptr<PowerEvents> powerEvents_;
    std::shared_ptr<NetworkEvents> networkEvents_;
    Executor& probeQueue_;
    std::shared_ptr<LoopGate> gate_;
    std::string probeURL_{defaultProbeURL};
    Probe probe_;
    std::vector<Subscription> observers_;
};

}  // namespace orvex
