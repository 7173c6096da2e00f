// The merge core of ImportExport: every entity of a bundle is appended under a new identifier,
// and the references among the appended entities are pointed at the new copies. A reference to
// something the bundle does not carry is left out: kept as it was, it would attach the file's
// shortcut to whatever the user's document holds under that number (a shared file could bind
// itself to the user's own hotkey and shell-command action).
#include <algorithm>
#include <limits>
#include <unordered_map>
#include <unordered_set>

#include "persistence/ImportExport.h"

namespace orvex {
namespace {

using IDMap = std::unordered_map<EntityID, EntityID>;

// Hands out one kind's identifiers the way DataStore::takeNextID does (the counter's value,
// passing over values the kind already uses, none once the counter reaches the largest value),
// but looks values up in a set so that a large import stays linear.
class IdentifierAllocator {
  public:
    template <class Entity>
    IdentifierAllocator(EntityID& counter, const std::vector<Entity>& stored) : counter_(counter) {
        for (const Entity& entity : stored) {
            used_.insert(entity.id);
        }
    }

    EntityID take() {
        constexpr EntityID last = std::numeric_limits<EntityID>::max();
        while (counter_ != last && used_.contains(counter_)) {
            ++counter_;
        }
        if (counter_ == last) {
            throw IdentifierSpaceExhausted("No identifier is left for a new entity of this kind");
        }
        return counter_++;
    }

  private:
    EntityID& counter_;
    std::unordered_set<EntityID> used_;
};

// Gives each incoming entity a new identifier and remembers old -> new. When a bundle holds the
// same identifier twice, references resolve to the first, as every search of a document does.
template <class Entity>
IDMap assignIdentifiers(const std::vector<Entity>& incoming, EntityID& counter,
                        const std::vector<Entity>& stored, std::vector<EntityID>& newIDs) {
    IdentifierAllocator allocator(counter, stored);
    IDMap map;
    newIDs.reserve(incoming.size());
    for (const Entity& entity : incoming) {
        const EntityID id = allocator.take();
        newIDs.push_back(id);
        map.emplace(entity.id, id);
    }
    return map;
}

// Points a reference at the new copy; false when the bundle does not carry its entity.
bool remap(EntityID& id, const IDMap& map) {
    const auto found = map.find(id);
    if (found == map.end()) {
        return false;
    }
    id = found->second;
    return true;
}

// Keeps the elements for which `remapOne` found the entity in the bundle (and pointed it at the
// new copy); erases the others and counts them in `leftOut`.
template <class Element, class RemapOne>
void keepRemapped(std::vector<Element>& elements, RemapOne remapOne, int64_t& leftOut) {
    const auto end = std::remove_if(elements.begin(), elements.end(),
                                    [&](Element& element) { return !remapOne(element); });
    leftOut += std::distance(end, elements.end());
    elements.erase(end, elements.end());
}

template <class Reference>
void remapAll(std::vector<Reference>& references, const IDMap& map, int64_t& leftOut) {
    keepRemapped(
        references, [&](Reference& reference) { return remap(reference.id, map); }, leftOut);
}

template <class Entity, class Adjust>
int64_t append(const std::vector<Entity>& incoming, const std::vector<EntityID>& newIDs,
               std::vector<Entity>& stored, Adjust adjust) {
    stored.reserve(stored.size() + incoming.size());
    for (size_t index = 0; index < incoming.size(); ++index) {
        Entity copy = incoming[index];
        copy.id = newIDs[index];
        adjust(copy);
        stored.push_back(std::move(copy));
    }
    return static_cast<int64_t>(incoming.size());
}

}  // namespace

ImportReport ImportExport::merge(const ExportBundle& bundle, DataStore& store) {
    // Everything happens on a copy, which replaces the store only once nothing can fail any more.
    DataStore merged = store;
    struct {
        std::vector<EntityID> actions, launchers, contexts, shortcuts, menus, palettes;
    } ids;
    const IDMap actions =
        assignIdentifiers(bundle.actions, merged.nextIDs.actions, merged.actions, ids.actions);
    const IDMap launchers = assignIdentifiers(bundle.launchers, merged.nextIDs.launchers,
                                              merged.launchers, ids.launchers);
    const IDMap contexts =
        assignIdentifiers(bundle.contexts, merged.nextIDs.contexts, merged.contexts, ids.contexts);
    const IDMap shortcuts = assignIdentifiers(bundle.shortcuts, merged.nextIDs.shortcuts,
                                              merged.shortcuts, ids.shortcuts);
    const IDMap menus =
        assignIdentifiers(bundle.menus, merged.nextIDs.menus, merged.menus, ids.menus);
    // Nothing refers to a palette, so its map is not needed.
    (void)assignIdentifiers(bundle.palettes, merged.nextIDs.palettes, merged.palettes,
                            ids.palettes);

    ImportReport report;
    const auto unchanged = [](auto&) {};
    report.actionsImported = append(bundle.actions, ids.actions, merged.actions, unchanged);
    report.launchersImported = append(bundle.launchers, ids.launchers, merged.launchers, unchanged);
    report.contextsImported = append(bundle.contexts, ids.contexts, merged.contexts, unchanged);
    report.shortcutsImported =
        append(bundle.shortcuts, ids.shortcuts, merged.shortcuts, [&](Shortcut& shortcut) {
            remapAll(shortcut.actions, actions, report.referencesLeftOut);
            remapAll(shortcut.launchers, launchers, report.referencesLeftOut);
            remapAll(shortcut.contexts, contexts, report.referencesLeftOut);
        });
    // A document has one main menu; an imported main menu (from a whole-document export) becomes
    // an ordinary menu when the store already has one.
    bool hasMainMenu = std::any_of(merged.menus.begin(), merged.menus.end(),
                                   [](const OXMenu& menu) { return menu.isMainMenu; });
    report.menusImported = append(bundle.menus, ids.menus, merged.menus, [&](OXMenu& menu) {
        keepRemapped(
            menu.items,
            [&](MenuItem& item) {
                switch (item.kind) {
                    case MenuItemKind::action:
                        return remap(item.targetID, actions);
                    case MenuItemKind::shortcut:
                        return remap(item.targetID, shortcuts);
                    case MenuItemKind::submenu:
                        return remap(item.targetID, menus);
                    case MenuItemKind::separator:
                        break;
                }
                return true;
            },
            report.referencesLeftOut);
        remapAll(menu.contexts, contexts, report.referencesLeftOut);
        remapAll(menu.launchers, launchers, report.referencesLeftOut);
        if (menu.isMainMenu && hasMainMenu) {
            menu.isMainMenu = false;
        }
        hasMainMenu = hasMainMenu || menu.isMainMenu;
    });
    report.palettesImported =
        append(bundle.palettes, ids.palettes, merged.palettes, [&](Palette& palette) {
            keepRemapped(
                palette.items,
                [&](PaletteItem& item) {
                    if (item.kind == PaletteItemKind::action) {
                        return remap(item.targetID, actions);
                    }
                    if (item.kind == PaletteItemKind::shortcut) {
                        return remap(item.targetID, shortcuts);
                    }
                    return true;
                },
                report.referencesLeftOut);
            remapAll(palette.contexts, contexts, report.referencesLeftOut);
            remapAll(palette.launchers, launchers, report.referencesLeftOut);
        });
    store = std::move(merged);
    return report;
}

}  // namespace orvex
