/*
 * Looks up entities by identifier, hands out new identifiers and keeps a main menu in the user's
 * document. Every lookup is a linear search through one vector, shared by the const and the
 * mutable accessors. Identifiers come from one counter per entity kind, and takeNextID checks the
 * counter against the entities present before it gives a value away. ensureMainMenu draws its
 * identifier the same way.
 */
#include "model/DataStore.h"

#include <algorithm>
#include <limits>

namespace orvex {
namespace {

template <class Entity>
auto* findByID(std::vector<Entity>& entities, EntityID id) {
    auto found = std::find_if(entities.begin(), entities.end(),
                              [id](const Entity& entity) { return entity.id == id; });
    // The address of the element inside the vector, so adding or removing entities can leave the
    // pointer dangling.
    return found == entities.end() ? nullptr : &*found;
}

template <class Entity>
const Entity* findByID(const std::vector<Entity>& entities, EntityID id) {
    auto found = std::find_if(entities.begin(), entities.end(),
                              [id](const Entity& entity) { return entity.id == id; });
    return found == entities.end() ? nullptr : &*found;
}

template <class Entity>
bool isUsed(const std::vector<Entity>& entities, EntityID id) {
    return findByID(entities, id) != nullptr;
}

}  // namespace

EntityID& DataStore::nextID(EntityKind kind) {
    switch (kind) {
        case EntityKind::action:
            return nextIDs.actions;
        case EntityKind::shortcut:
            return nextIDs.shortcuts;
        case EntityKind::launcher:
            return nextIDs.launchers;
        case EntityKind::context:
            return nextIDs.contexts;
        case EntityKind::menu:
            return nextIDs.menus;
        case EntityKind::palette:
            return nextIDs.palettes;
    }
    // Reached only by a value outside the enumeration; a reference has to be returned, so the
    // action counter stands in.
    return nextIDs.actions;
}

EntityID DataStore::nextID(EntityKind kind) const {
    // The cast only reaches the switch above; the counter is copied out and nothing is written.
    return const_cast<DataStore*>(this)->nextID(kind);
}

EntityID DataStore::takeNextID(EntityKind kind) {
    auto used = [this, kind](EntityID id) {
        switch (kind) {
            case EntityKind::action:
                return isUsed(actions, id);
            case EntityKind::shortcut:
                return isUsed(shortcuts, id);
            case EntityKind::launcher:
                return isUsed(launchers, id);
            case EntityKind::context:
                return isUsed(contexts, id);
            case EntityKind::menu:
                return isUsed(menus, id);
            case EntityKind::palette:
                return isUsed(palettes, id);
        }
        return false;
    };
    EntityID& counter = nextID(kind);
    constexpr EntityID last = std::numeric_limits<EntityID>::max();
    // With actions 1, 2 and 3 present and the counter at 1, this stops at 4; 4 is returned and the
    // counter is left at 5.
    while (counter != last && used(counter)) {
        ++counter;
    }
    // The largest value is the mark of exhaustion and is not handed out itself, which also keeps
    // the increment below from wrapping to 0.
    if (counter == last) {
        throw IdentifierSpaceExhausted("No identifier is left for a new entity of this kind");
    }
    return counter++;
}

EntityID DataStore::ensureMainMenu() {
    auto found = std::find_if(menus.begin(), menus.end(),
                              [](const OXMenu& menu) { return menu.isMainMenu; });
    if (found != menus.end()) {
        return found->id;
    }
    OXMenu menu;
    // The identifier is taken before the menu joins the vector, so if takeNextID throws, the list
    // of menus is unchanged.
    menu.id = takeNextID(EntityKind::menu);
    menu.name = kMainMenuName;
    menu.isMainMenu = true;
    menus.push_back(std::move(menu));
    return menus.back().id;
}

bool DataStore::isEffectivelyEmpty() const {
    // Preferences and counters do not count, and neither does a menu without items, whether it is
    // the main one or not.
    return actions.empty() && shortcuts.empty() && launchers.empty() && contexts.empty() &&
           palettes.empty() && std::all_of(menus.begin(), menus.end(), [](const OXMenu& menu) {
               return menu.items.empty();
           });
}

const Action* DataStore::action(EntityID id) const {
    return findByID(actions, id);
}
const Shortcut* DataStore::shortcut(EntityID id) const {
    return findByID(shortcuts, id);
}
const Launcher* DataStore::launcher(EntityID id) const {
    return findByID(launchers, id);
}
const Context* DataStore::context(EntityID id) const {
    return findByID(contexts, id);
}
const OXMenu* DataStore::menu(EntityID id) const {
    return findByID(menus, id);
}
const Palette* DataStore::palette(EntityID id) const {
    return findByID(palettes, id);
}
Action* DataStore::action(EntityID id) {
    return findByID(actions, id);
}
Shortcut* DataStore::shortcut(EntityID id) {
    return findByID(shortcuts, id);
}
Launcher* DataStore::launcher(EntityID id) {
    return findByID(launchers, id);
}
Context* DataStore::context(EntityID id) {
    return findByID(contexts, id);
}
OXMenu* DataStore::menu(EntityID id) {
    return findByID(menus, id);
}
Palette* DataStore::palette(EntityID id) {
    return findByID(palettes, id);
}

}  // namespace orvex
