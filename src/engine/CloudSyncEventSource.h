#pragma once

#include <memory>

#include "engine/EngineEventSource.h"

namespace orvex {

class CloudSyncManager;

// Watches the synced folder while the engine runs: a change made on another machine reloads the
// engine's document (the engine keeps its own unsaved edits), and a synced folder that appears
// is compared with the engine's document before anything is written there.
class CloudSyncEventSource final : public EngineEventSource {
  public:
    explicit CloudSyncEventSource(std::shared_ptr<CloudSyncManager> cloud)
        : cloud_(std::move(cloud)) {}

    void start(OXEngine& engine) override;
    void stop() override;

  private:
    std::shared_ptr<CloudSyncManager> cloud_;
};

}  // namespace orvex
