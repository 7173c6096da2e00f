#pragma once

#include <stdexcept>
#include <string>
#include <vector>

#include "model/Action.h"
#include "model/Context.h"
#include "model/EntityID.h"
#include "model/Launcher.h"
#include "model/OXMenu.h"
#include "model/Palette.h"
#include "model/Preferences.h"
#include "model/Shortcut.h"

namespace orvex {

// The next identifier of each entity kind. A new document starts every kind at 1.
struct NextIdentifiers {
    EntityID actions = 1;
    EntityID shortcuts = 1;
    EntityID launchers = 1;
    EntityID contexts = 1;
    EntityID menus = 1;
    EntityID palettes = 1;

    bool operator==(const NextIdentifiers&) const = default;
};

// No identifier is left for a kind: its counter reached the largest 32-bit value.
class IdentifierSpaceExhausted : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// The user's document: every entity in storage order and the identifier counters. It is a
// value; whoever edits it works on a copy and publishes the result. Searches walk the
// collections in order, and the first entity with an identifier wins.
struct DataStore {
    std::vector<Action> actions{};
    std::vector<Shortcut> shortcuts{};
    std::vector<Launcher> launchers{};
    std::vector<Context> contexts{};
    std::vector<OXMenu> menus{};
    std::vector<Palette> palettes{};
    NextIdentifiers nextIDs{};
    Preferences preferences{};

    // The counter of one kind.
    EntityID& nextID(EntityKind kind);
    EntityID nextID(EntityKind kind) const;
    // Takes the counter's value for a new entity and advances the counter. Values already used
    // by an entity of that kind are passed over, so a document whose counter fell behind its
    // entities (an old or hand-made file) never hands out a duplicate. Throws
    // IdentifierSpaceExhausted when no value is left.
    EntityID takeNextID(EntityKind kind);

    // Makes sure a main menu exists, creating an empty one when none does, and returns its
    // identifier (the first menu marked as main).
    EntityID ensureMainMenu();
    // True when the document holds nothing the user made: no actions, shortcuts, launchers,
    // contexts or palettes, and no menu with items (an empty main menu is made automatically).
    bool isEffectivelyEmpty() const;
    bool hasShortcutsOrActions() const { return !shortcuts.empty() || !actions.empty(); }

    // The first entity with the identifier, or nullptr. The pointers stay valid until the
    // collection changes.
    const Action* action(EntityID id) const;
    const Shortcut* shortcut(EntityID id) const;
    const Launcher* launcher(EntityID id) const;
    const Context* context(EntityID id) const;
    const OXMenu* menu(EntityID id) const;
    const Palette* palette(EntityID id) const;
    Action* action(EntityID id);
    Shortcut* shortcut(EntityID id);
    Launcher* launcher(EntityID id);
    Context* context(EntityID id);
    OXMenu* menu(EntityID id);
    Palette* palette(EntityID id);

    bool operator==(const DataStore&) const = default;
};

// The name given to the main menu that ensureMainMenu creates.
inline constexpr const char* kMainMenuName = "Main Menu";

}  // namespace orvex
