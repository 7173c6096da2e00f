/*
 * Lists the differences between two versions of a document as readable lines. The same template
 * compares each kind of entity in turn and appends to one shared list, so lines come grouped by
 * kind. Preferences are compared as a whole, and a last check catches differences that none of
 * these comparisons reported.
 */
#include "authoring/DocumentChanges.h"

namespace orvex {
namespace {

// Works for types with `id`, `name` and equality. Additions and changes come first, in the order
// of `after`, then removals in the order of `before`. Each lookup is a linear scan, so the cost
// grows with the product of the two sizes.
template <class Entity>
void compare(const std::vector<Entity>& before, const std::vector<Entity>& after,
             const std::string& kind, std::vector<std::string>& lines) {
    const auto find = [](const std::vector<Entity>& entities, EntityID id) -> const Entity* {
        for (const Entity& entity : entities) {
            if (entity.id == id) {
                return &entity;
            }
        }
        return nullptr;
    };
    for (const Entity& entity : after) {
        const Entity* old = find(before, entity.id);
        if (!old) {
            lines.push_back("add " + kind + " \"" + entity.name + "\"");
        } else if (!(*old == entity)) {
            // The name is the new one, so a renamed entity is listed under the name it has after
            // the edit.
            lines.push_back("change " + kind + " \"" + entity.name + "\"");
        }
    }
    for (const Entity& entity : before) {
        if (!find(after, entity.id)) {
            lines.push_back("remove " + kind + " \"" + entity.name + "\"");
        }
    }
}

}  // namespace

std::vector<std::string> documentChanges(const DataStore& before, const DataStore& after) {
    std::vector<std::string> lines;
    compare(before.shortcuts, after.shortcuts, "shortcut", lines);
    compare(before.launchers, after.launchers, "launcher", lines);
    compare(before.actions, after.actions, "action", lines);
    compare(before.contexts, after.contexts, "context", lines);
    compare(before.menus, after.menus, "menu", lines);
    compare(before.palettes, after.palettes, "palette", lines);
    if (before.preferences != after.preferences) {
        lines.push_back("change the preferences");
    }
    // Matching by identifier does not see positions: two swapped shortcuts yield no line although
    // the stores differ.
    if (lines.empty() && !(before == after)) {
        lines.push_back("change the order of the entities");
    }
    return lines;
}

}  // namespace orvex
