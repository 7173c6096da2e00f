#pragma once

#include <memory>

#include "base/Paths.h"
#include "base/RunLoop.h"
#include "engine/DocumentStorage.h"
#include "platform/Platform.h"

namespace orvex {

class CloudSyncManager;
class DataPersistence;
class EngineEventSource;

// The daemon's hold on the user's files: the synced folder, the document file and the engine's
// way to them. Built before the engine, kept for the life of the process.
struct DocumentHosting {
    std::shared_ptr<CloudSyncManager> cloud;
    std::shared_ptr<DataPersistence> persistence;
    DocumentStorage storage;
    // Starts and stops the synced folder's watch with the engine.
    std::shared_ptr<EngineEventSource> cloudEvents;

    static DocumentHosting create(const Paths& paths, const Platform& platform, RunLoop& loop);
};

}  // namespace orvex
