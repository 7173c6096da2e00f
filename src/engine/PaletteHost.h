#pragma once

#include <functional>
#include <memory>
#include <set>

#include "base/RunLoop.h"
#include "model/DataStore.h"
#include "model/EntityID.h"

namespace orvex {

class PaletteManager;
class PanelHost;

// The palette windows of a running engine: made on the turn of the main loop after the engine
// starts, kept in step with the document and the active contexts, toggled by launchers, and
// closed on the turn after it stops. Everything it queues holds it weakly, so a turn that comes
// after the host has gone does nothing.
class PaletteHost {
  public:
    // The engine behind the palettes; every link returns or does nothing once the engine is
    // gone. The document handed out keeps itself alive for as long as its reader uses it.
    struct Links {
        std::function<std::shared_ptr<const DataStore>()> readDocument;
        std::function<std::set<EntityID>()> activeContexts;
        std::function<void(EntityID actionID)> runAction;
        std::function<void(EntityID shortcutID)> runShortcut;
    };

    PaletteHost(RunLoop& loop, std::shared_ptr<PanelHost> panelHost, Links links);
    ~PaletteHost();
    PaletteHost(const PaletteHost&) = delete;
    PaletteHost& operator=(const PaletteHost&) = delete;

    // Each queues its work on the main loop, after what the caller has queued before.
    void open();
    void close();
    void queueContextsChange(std::set<EntityID> active);
    void queueToggle(EntityID launcherID);
    // Closes the palettes `document` no longer has and shows or hides the rest for `active`;
    // at once, on the main loop.
    void refresh(const DataStore& document, const std::set<EntityID>& active);

    // The palette windows while they are open; null otherwise.
    const PaletteManager* manager() const;

  private:
    struct State;
    RunLoop& loop_;
    std::shared_ptr<State> state_;
};

}  // namespace orvex
