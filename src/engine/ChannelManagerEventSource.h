#pragma once

#include <memory>
#include <vector>

#include "engine/EngineEventSource.h"
#include "platform/EventChannel.h"

namespace orvex {

class ChannelManager;

// Connects the remote channels to the engine while it runs: start() hands the manager the
// engine's document and runs the shortcuts its allowed senders name through the engine's run
// requests (holding the engine weakly); every document the engine publishes afterwards replaces
// the manager's, so that a shortcut added or renamed is found without a restart. stop() stops
// every adapter.
//
// Lives on the main loop with the engine and the manager.
class ChannelManagerEventSource final : public EngineEventSource {
  public:
    explicit ChannelManagerEventSource(std::shared_ptr<ChannelManager> manager)
        : manager_(std::move(manager)) {}

    void start(OXEngine& engine) override;
    void stop() override;

    const std::shared_ptr<ChannelManager>& manager() const { return manager_; }

  private:
    std::shared_ptr<ChannelManager> manager_;
    Subscription documentChanges_{};
};

}  // namespace orvex
