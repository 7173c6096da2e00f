#include "engine/ChannelManagerEventSource.h"

#include "channels/ChannelManager.h"
#include "engine/OXEngine.h"

namespace orvex {

void ChannelManagerEventSource::start(OXEngine& engine) {
    manager_->onRunShortcut = [weak = engine.weak_from_this()](EntityID shortcutID) {
        if (auto engine = weak.lock()) {
            engine->runShortcut(shortcutID);
        }
    };
    // The subscription is this source's member, so nothing calls a source that is gone.
    documentChanges_ = engine.observeDataStore(
        [this](const DataStore& store) { manager_->updateDataStore(store); });
    manager_->start(engine.dataStore());
}

void ChannelManagerEventSource::stop() {
    documentChanges_.cancel();
    manager_->stop();
}

}  // namespace orvex
