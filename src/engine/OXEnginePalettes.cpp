// The engine's palette windows: made when the engine starts, kept in step with the active
// contexts and the document, toggled by launchers, and closed when the engine stops.
#include "engine/OXEngine.h"
#include "triggers/PaletteManager.h"

namespace orvex {

void OXEngine::createPaletteManager() {
    loop_.post([weak = weak_from_this()] {
        auto engine = weak.lock();
        if (!engine) {
            return;
        }
        auto manager = std::make_unique<PaletteManager>(engine->platform_.panelHost);
        // The manager belongs to the engine, but its links back hold the engine weakly, so that
        // a click arriving while the engine goes away runs nothing. The document handed out
        // shares the engine's ownership, which keeps it alive for as long as the reader uses it.
        const std::weak_ptr<OXEngine> link = engine;
        manager->readDocument = [link]() -> std::shared_ptr<const DataStore> {
            auto engine = link.lock();
            return engine ? std::shared_ptr<const DataStore>(engine, &engine->dataStore_) : nullptr;
        };
        manager->onRunAction = [link](EntityID actionID) {
            if (auto engine = link.lock()) {
                engine->runAction(actionID);
            }
        };
        manager->onRunShortcut = [link](EntityID shortcutID) {
            if (auto engine = link.lock()) {
                engine->runShortcut(shortcutID);
            }
        };
        // A manager replaced here closes its windows as it goes.
        engine->paletteManager_ = std::move(manager);
        engine->refreshPalettes();
    });
}

void OXEngine::dropPaletteManager() {
    loop_.post([weak = weak_from_this()] {
        auto engine = weak.lock();
        if (engine && engine->paletteManager_) {
            engine->paletteManager_->hideAllPalettes();
            engine->paletteManager_.reset();
        }
    });
}

void OXEngine::refreshPalettes() {
    if (paletteManager_) {
        paletteManager_->removePalettes(dataStore_.palettes);
        paletteManager_->contextsDidChange(dataStore_.palettes, activeContextIDs_);
    }
}

void OXEngine::queuePaletteContextsChange() {
    loop_.post([weak = weak_from_this(), active = activeContextIDs_] {
        auto engine = weak.lock();
        if (engine && engine->paletteManager_) {
            engine->paletteManager_->contextsDidChange(engine->dataStore_.palettes, active);
        }
    });
}

void OXEngine::queuePaletteToggle(EntityID launcherID) {
    loop_.post([weak = weak_from_this(), launcherID] {
        auto engine = weak.lock();
        if (engine && engine->paletteManager_) {
            engine->paletteManager_->togglePalettes(launcherID, engine->dataStore_.palettes,
                                                    engine->activeContextIDs_);
        }
    });
}

}  // namespace orvex
