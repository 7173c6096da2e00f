/*
 * Power notifications are delivered straight to the callback, while a network change first goes
 * through a probe on another queue, whose answer is posted back to the loop. The gate is shared
 * with queued probes and can outlive the monitor; its mutex guards both the loop pointer and the
 * flag that merges changes. Each probe carries its own copy of the address and the probe function,
 * so it never reads the monitor's fields from the queue's thread.
 */
#include "triggers/SystemEventMonitor.h"

#include "platform/NetworkEvents.h"
#include "platform/PowerEvents.h"
#include "triggers/ReachabilityProbe.h"

namespace orvex {

std::shared_ptr<SystemEventMonitor> SystemEventMonitor::create(
    RunLoop& loop, std::shared_ptr<PowerEvents> powerEvents,
    std::shared_ptr<NetworkEvents> networkEvents, Executor& probeQueue) {
    return std::shared_ptr<SystemEventMonitor>(
        new SystemEventMonitor(loop, std::move(powerEvents), std::move(networkEvents), probeQueue));
}

SystemEventMonitor::SystemEventMonitor(RunLoop& loop, std::shared_ptr<PowerEvents> powerEvents,
                                       std::shared_ptr<NetworkEvents> networkEvents,
                                       Executor& probeQueue)
    : powerEvents_(std::move(powerEvents)),
      networkEvents_(std::move(networkEvents)),
      probeQueue_(probeQueue),
      gate_(std::make_shared<LoopGate>()) {
    gate_->loop = &loop;
}

SerialQueue& SystemEventMonitor::sharedProbeQueue() {
    static SerialQueue queue("org.orvex.reachability");
    return queue;
}

SystemEventMonitor::~SystemEventMonitor() {
    // Waits for a probe that is posting at this moment; once the pointer is null, later answers
    // are dropped.
    std::lock_guard lock(gate_->mutex);
    gate_->loop = nullptr;
}

void SystemEventMonitor::start() {
    std::weak_ptr<SystemEventMonitor> weak = weak_from_this();
    auto reporting = [weak](SystemEvent event) {
        return [weak, event] {
            if (auto self = weak.lock()) {
                self->deliver(event);
            }
        };
    };
    observers_.push_back(powerEvents_->onWillSleep.subscribe(reporting(SystemEvent::willSleep)));
    observers_.push_back(powerEvents_->onDidWake.subscribe(reporting(SystemEvent::didWake)));
    observers_.push_back(
        powerEvents_->onWillPowerOff.subscribe(reporting(SystemEvent::willShutdown)));
    observers_.push_back(networkEvents_->onNetworkConfigurationChanged.subscribe([weak] {
        if (auto self = weak.lock()) {
            self->startProbe();
        }
    }));
}

void SystemEventMonitor::stop() {
    observers_.clear();
}

void SystemEventMonitor::deliver(SystemEvent event) {
    if (onEvent) {
        onEvent(event);
    }
}

void SystemEventMonitor::startProbe() {
    {
        std::lock_guard lock(gate_->mutex);
        if (gate_->probeWaiting) {
            return;
        }
        gate_->probeWaiting = true;
    }
    Probe probe = probe_ ? probe_ : Probe(&ReachabilityProbe::isReachable);
    probeQueue_.post(
        [weak = weak_from_this(), gate = gate_, url = probeURL_, probe = std::move(probe)] {
            {
                std::lock_guard lock(gate->mutex);
                // Cleared before asking, because a change that arrives during the request may not
                // be reflected in its answer and has to queue another probe.
                gate->probeWaiting = false;
            }
            const SystemEvent event =
                probe(url, probeTimeout) ? SystemEvent::networkGained : SystemEvent::networkLost;
            // Held through the post, so that the destructor can't clear the pointer between the
            // check and its use.
            std::lock_guard lock(gate->mutex);
            if (gate->loop) {
                gate->loop->post([weak, event] {
                    if (auto self = weak.lock()) {
                        self->deliver(event);
                    }
                });
            }
        });
}

}  // namespace orvex
