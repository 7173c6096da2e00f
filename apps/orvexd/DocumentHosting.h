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
class SecretBackend;

// The daemon's hold on the user's files: the synced folder, the document file and the engine's
// way to them. Built before the engine, kept for the life of the process.
struct DocumentHosting {
    std::shared_ptr<CloudSyncManager> cloud;
    std::shared_ptr<DataPersistence> persistence;
    DocumentStorage storage;
    // Starts and stops the synced folder's watch with the engine.
    std::shared_ptr<EngineEventSource> cloudEvents;

    // Credentials taken out of the document on its way to a file go to `secrets`.
    static DocumentHosting create(const Paths& paths, const Platform& platform, RunLoop& loop,
                                  std::shared_ptr<SecretBackend> secrets);
};

}  // namespace orvex
