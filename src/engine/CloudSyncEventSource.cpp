/*
 * Passes two notifications from the cloud manager to the engine between start() and stop(); each
 * callback locks a weak reference first, so it does nothing once the engine is gone.
 */
#include "engine/CloudSyncEventSource.h"

#include "engine/OXEngine.h"
#include "persistence/CloudSyncManager.h"

namespace orvex {

void CloudSyncEventSource::start(OXEngine& engine) {
    cloud_->onRemoteDataChanged = [weak = engine.weak_from_this()] {
        if (auto engine = weak.lock()) {
            engine->reloadFromDisk();
        }
    };
    cloud_->onSyncedFolderAppeared = [weak = engine.weak_from_this()] {
        if (auto engine = weak.lock()) {
            engine->adoptSyncedFolder();
        }
    };
    // Runs last, so both callbacks are in place before monitoring begins.
    cloud_->startMonitoring();
}

void CloudSyncEventSource::stop() {
    cloud_->stopMonitoring();
    cloud_->onRemoteDataChanged = nullptr;
    cloud_->onSyncedFolderAppeared = nullptr;
}

}  // namespace orvex
