#pragma once

#include <memory>

#include "engine/EngineEventSource.h"

namespace orvex {

class CloudSyncManager;

// Watches the synced folder while the engine runs: a change made on another machine reloads the
// engine's document (the engine itself skips the reload while its own edits are newer).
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
