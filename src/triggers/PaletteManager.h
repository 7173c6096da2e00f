#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "model/DataStore.h"
#include "model/EntityID.h"
#include "model/Palette.h"
#include "platform/EventChannel.h"
#include "platform/Geometry.h"
#include "platform/PanelHost.h"

namespace orvex {

// The palette windows of the running engine: shows a palette while one of its contexts is active
// (when the palette asks for that), shows or hides it when one of its launchers fires, lays out its
// buttons, places the window on screen and turns a button click into a run request. It keeps no
// data beyond window bookkeeping; the palettes come from the engine's document.
//
// Lives on the main thread: create, call and destroy it there, where the panel host delivers its
// clicks. Nothing here may be called from another thread.
class PaletteManager {
  public:
    // One palette that has a window. The window belongs to the record: hiding keeps it, dropping
    // the record closes it.
    struct PanelState {
        PanelId panel = 0;
        // Context activations currently holding the palette open; never below 0.
        int64_t activationCount = 0;
        // True while the palette is on screen because a launcher showed it.
        bool shownByLauncher = false;

        bool operator==(const PanelState&) const = default;
    };

    // The offsets from the corner when the palette gives none, or none that reads as a number.
    static constexpr double defaultOffset = 32;
    // The visible frame used when the desktop reports no screen.
    static constexpr Rect fallbackScreen = Rect{{0, 0}, {800, 600}};

    explicit PaletteManager(std::shared_ptr<PanelHost> panelHost);
    // Closes every window the manager still owns.
    ~PaletteManager();
    PaletteManager(const PaletteManager&) = delete;
    PaletteManager& operator=(const PaletteManager&) = delete;

    // The link to the engine that owns the manager, set by the engine after creation. The
    // document reader returns nothing once the engine is gone (and an unset reader counts as a
    // gone engine): titles then read "?" and clicks run nothing.
    std::function<std::shared_ptr<const DataStore>()> readDocument;
    // A click on a button of an action, and of a shortcut (run without a completion).
    std::function<void(EntityID actionID)> onRunAction;
    std::function<void(EntityID shortcutID)> onRunShortcut;

    // Forgets every palette that is not in `palettes`: hides and closes its window and drops its
    // context state. Called on start and after the document is reloaded or edited, before
    // contextsDidChange.
    void removePalettes(const std::vector<Palette>& palettes);
    // Re-evaluates every palette against the active contexts, in document order: a palette that
    // shows on activation gains an activation when its contexts became active and loses one when
    // they went inactive.
    void contextsDidChange(const std::vector<Palette>& palettes,
                           const std::set<EntityID>& activeContextIDs);
    // A launcher fired: every palette that lists it (enabled) and passes the context test is hidden
    // when visible and presented otherwise.
    void togglePalettes(EntityID launcherID, const std::vector<Palette>& palettes,
                        const std::set<EntityID>& activeContextIDs);
    // Hides and closes every window and forgets all state. Called when the engine stops.
    void hideAllPalettes();
    // Runs the target of the clicked button: the click's tag names the palette in the engine's
    // document and its identifier the item. Anything missing ends the click silently.
    void paletteButtonClicked(const PanelButtonClick& click);

    // One context activation holds the palette open: the first hold presents it.
    void showPalette(const Palette& palette);
    // One activation lets go: the window goes off screen once no activation holds it and no
    // launcher showed it. Nothing happens for a palette without a window.
    void releasePalette(EntityID paletteID);

    const std::map<EntityID, PanelState>& panels() const { return panels_; }
    const std::map<EntityID, bool>& lastContextActive() const { return lastContextActive_; }

    // The pure parts, public so that their arithmetic can be checked on its own.
    // A palette without context references is active everywhere; otherwise one enabled reference
    // must name an active context.
    static bool isActive(const Palette& palette, const std::set<EntityID>& activeContextIDs);
    static std::vector<PaletteItem> displayableItems(const Palette& palette);
    // "a-<id>" for an action target, "s-<id>" for a shortcut target.
    static std::string itemIdentifier(const PaletteItem& item);
    // The window a palette gets: a floating, non-activating utility panel with a title bar and a
    // close button, shown on every desktop and over full-screen applications.
    static PanelOptions windowOptions(const Palette& palette);
    // The buttons of the displayable items in a grid, and the content size around them. Titles
    // come from `document`, "?" without one.
    static PanelContent layout(const Palette& palette, const DataStore* document);
    // Where a window of `size` goes: `location` offsets from the palette's corner of the main
    // screen's visible frame.
    static Rect placement(const Palette& palette, Size size,
                          const std::vector<ScreenInfo>& screens);

  private:
    void presentPalette(const Palette& palette);
    PanelId createWindow(const Palette& palette);
    void dropWindow(const PanelState& state);
    bool ownsPanel(PanelId panel) const;
    std::shared_ptr<const DataStore> document() const;

    std::shared_ptr<PanelHost> panelHost_;
    std::map<EntityID, PanelState> panels_{};
    std::map<EntityID, bool> lastContextActive_{};
    // Declared last so that clicks stop before the state they read goes away.
    Subscription clickSubscription_{};
};

}  // namespace orvex
