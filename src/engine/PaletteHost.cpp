#include "engine/PaletteHost.h"

#include "triggers/PaletteManager.h"

namespace orvex {

struct PaletteHost::State {
    std::shared_ptr<PanelHost> panelHost;
    Links links;
    std::unique_ptr<PaletteManager> manager{};
};

PaletteHost::PaletteHost(RunLoop& loop, std::shared_ptr<PanelHost> panelHost, Links links)
    : loop_(loop), state_(std::make_shared<State>(State{std::move(panelHost), std::move(links)})) {}

PaletteHost::~PaletteHost() = default;

const PaletteManager* PaletteHost::manager() const {
    return state_->manager.get();
}

void PaletteHost::open() {
    loop_.post([weak = std::weak_ptr<State>(state_)] {
        auto state = weak.lock();
        if (!state) {
            return;
        }
        auto manager = std::make_unique<PaletteManager>(state->panelHost);
        manager->readDocument = state->links.readDocument;
        manager->onRunAction = state->links.runAction;
        manager->onRunShortcut = state->links.runShortcut;
        // A manager replaced here closes its windows as it goes.
        state->manager = std::move(manager);
        if (auto document = state->links.readDocument()) {
            state->manager->removePalettes(document->palettes);
            state->manager->contextsDidChange(document->palettes, state->links.activeContexts());
        }
    });
}

void PaletteHost::close() {
    loop_.post([weak = std::weak_ptr<State>(state_)] {
        auto state = weak.lock();
        if (state && state->manager) {
            state->manager->hideAllPalettes();
            state->manager.reset();
        }
    });
}

void PaletteHost::refresh(const DataStore& document, const std::set<EntityID>& active) {
    if (state_->manager) {
        state_->manager->removePalettes(document.palettes);
        state_->manager->contextsDidChange(document.palettes, active);
    }
}

void PaletteHost::queueContextsChange(std::set<EntityID> active) {
    loop_.post([weak = std::weak_ptr<State>(state_), active = std::move(active)] {
        auto state = weak.lock();
        if (!state || !state->manager) {
            return;
        }
        if (auto document = state->links.readDocument()) {
            state->manager->contextsDidChange(document->palettes, active);
        }
    });
}

void PaletteHost::queueToggle(EntityID launcherID) {
    loop_.post([weak = std::weak_ptr<State>(state_), launcherID] {
        auto state = weak.lock();
        if (!state || !state->manager) {
            return;
        }
        if (auto document = state->links.readDocument()) {
            state->manager->togglePalettes(launcherID, document->palettes,
                                           state->links.activeContexts());
        }
    });
}

}  // namespace orvex
