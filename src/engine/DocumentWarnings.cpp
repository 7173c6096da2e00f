#include "engine/DocumentWarnings.h"

#include <algorithm>
#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <unordered_map>
#include <unordered_set>

#include "model/KeyCodeMap.h"
#include "platform/KeyEvent.h"
#include "plugins/actions/ActionPluginRegistry.h"
#include "triggers/DateTriggerCalendar.h"
#include "triggers/TriggerRuntime.h"

namespace orvex {
namespace {

using Severity = DocumentProblem::Severity;

std::string indexed(std::string_view collection, size_t index) {
    return std::string(collection) + "[" + std::to_string(index) + "]";
}

// A launcher as a message names it: its place in the document and its name.
std::string namedLauncher(std::span<const Launcher> launchers, size_t index) {
    return indexed("launchers", index) + " (\"" + launchers[index].name + "\")";
}

template <class Entity>
std::unordered_set<EntityID> identifiersOf(std::span<const Entity> entities) {
    std::unordered_set<EntityID> ids;
    ids.reserve(entities.size());
    for (const Entity& entity : entities) {
        ids.insert(entity.id);
    }
    return ids;
}

struct Identifiers {
    std::unordered_set<EntityID> actions, shortcuts, launchers, contexts, menus;
};

void warnActionKinds(std::span<const Action> actions, std::vector<DocumentProblem>& problems) {
    const auto& kinds = actionPluginClasses();
    const std::unordered_set<std::string_view> known(kinds.begin(), kinds.end());
    // The valid kinds are listed with the first unknown one only: a document with thousands of
    // them would otherwise repeat the list thousands of times.
    std::optional<std::string> listedAt;
    for (size_t index = 0; index < actions.size(); ++index) {
        const std::string& kind = actions[index].pluginClass;
        if (known.contains(kind)) {
            continue;
        }
        const std::string path = indexed("actions", index) + ".pluginClass";
        std::string message = "no action kind is named \"" + kind + "\"; the kinds are";
        if (listedAt) {
            message += " listed at " + *listedAt;
        } else {
            message += ": ";
            for (size_t name = 0; name < kinds.size(); ++name) {
                message += (name == 0 ? "" : ", ") + std::string(kinds[name]);
            }
            listedAt = path;
        }
        problems.push_back({Severity::warning, path, std::move(message)});
    }
}

// Launchers that load but never fire: a date with a time that does not parse or without days to
// fire on, and a trigger type the engine does not run on this system.
void warnLaunchersThatNeverFire(std::span<const Launcher> launchers,
                                std::vector<DocumentProblem>& problems) {
    for (size_t index = 0; index < launchers.size(); ++index) {
        const std::string path = indexed("launchers", index) + ".trigger";
        if (const auto reason = TriggerRuntime::unavailableReason(launchers[index].trigger)) {
            problems.push_back(
                {Severity::warning, path,
                 namedLauncher(launchers, index) + " can never fire on this system: " + *reason});
        }
        const auto* date = std::get_if<DateTrigger>(&launchers[index].trigger);
        if (!date) {
            continue;
        }
        if (!DateTriggerCalendar::parseTime(date->time)) {
            problems.push_back({Severity::warning, path + ".time",
                                "the time \"" + date->time +
                                    "\" is not an hour and minute from 0:00 to 23:59 written "
                                    "H:MM, such as \"7:30\"; this launcher never fires"});
        }
        const DateTriggerKind kind = DateTriggerCalendar::kind(*date);
        if (kind != DateTriggerKind::daily && (!date->days || date->days->empty())) {
            problems.push_back(
                {Severity::warning, path + ".days",
                 namedLauncher(launchers, index) +
                     (kind == DateTriggerKind::weekly
                          ? " fires weekly on no weekday; give it days from 1 (Sunday) to 7 "
                            "(Saturday), or it never fires"
                          : " fires monthly on no day of the month; give it days from 1 to 31, "
                            "or it never fires")});
        }
    }
}

// Warns about each reference in `references` (at `path`) to an identifier not in `ids`.
template <class Reference>
void checkReferences(const std::vector<Reference>& references, const std::string& path,
                     const char* kind, const std::unordered_set<EntityID>& ids,
                     std::vector<DocumentProblem>& problems) {
    for (size_t index = 0; index < references.size(); ++index) {
        if (!ids.contains(references[index].id)) {
            problems.push_back(
                {Severity::warning, indexed(path, index) + ".id",
                 "no " + std::string(kind) + " has id " + std::to_string(references[index].id)});
        }
    }
}

std::optional<EntityKind> targetKind(const PaletteItem& item) {
    switch (item.kind) {
        case PaletteItemKind::action:
            return EntityKind::action;
        case PaletteItemKind::shortcut:
            return EntityKind::shortcut;
    }
    return std::nullopt;
}

std::optional<EntityKind> targetKind(const MenuItem& item) {
    switch (item.kind) {
        case MenuItemKind::action:
            return EntityKind::action;
        case MenuItemKind::shortcut:
            return EntityKind::shortcut;
        case MenuItemKind::submenu:
            return EntityKind::menu;
        case MenuItemKind::separator:
            break;
    }
    return std::nullopt;
}

// A button whose action, shortcut or menu does not exist shows, and does nothing when pressed.
template <class Item>
void checkButtonTargets(const std::vector<Item>& items, const std::string& path,
                        const Identifiers& ids, std::vector<DocumentProblem>& problems) {
    for (size_t index = 0; index < items.size(); ++index) {
        const std::optional<EntityKind> kind = targetKind(items[index]);
        if (!kind) {
            continue;
        }
        const auto& [noun, targets] =
            *kind == EntityKind::action     ? std::pair("action", &ids.actions)
            : *kind == EntityKind::shortcut ? std::pair("shortcut", &ids.shortcuts)
                                            : std::pair("menu", &ids.menus);
        if (!targets->contains(items[index].targetID)) {
            problems.push_back({Severity::warning, indexed(path, index) + ".targetID",
                                "no " + std::string(noun) + " has id " +
                                    std::to_string(items[index].targetID) +
                                    "; this button does nothing"});
        }
    }
}

void warnReferences(const CheckedEntities& entities, const Identifiers& ids,
                    std::vector<DocumentProblem>& problems) {
    for (size_t index = 0; index < entities.shortcuts.size(); ++index) {
        const Shortcut& shortcut = entities.shortcuts[index];
        const std::string path = indexed("shortcuts", index);
        checkReferences(shortcut.actions, path + ".actions", "action", ids.actions, problems);
        checkReferences(shortcut.launchers, path + ".launchers", "launcher", ids.launchers,
                        problems);
        checkReferences(shortcut.contexts, path + ".contexts", "context", ids.contexts, problems);
    }
    for (size_t index = 0; index < entities.palettes.size(); ++index) {
        const Palette& palette = entities.palettes[index];
        const std::string path = indexed("palettes", index);
        checkReferences(palette.launchers, path + ".launchers", "launcher", ids.launchers,
                        problems);
        checkReferences(palette.contexts, path + ".contexts", "context", ids.contexts, problems);
        checkButtonTargets(palette.items, path + ".items", ids, problems);
    }
    for (size_t index = 0; index < entities.menus.size(); ++index) {
        checkButtonTargets(entities.menus[index].items, indexed("menus", index) + ".items", ids,
                           problems);
    }
}

// The keys of a hotkey as the matcher compares them, with the way a press fires it: two
// launchers with equal ones fire on the same press.
using HotkeyKeys =
    std::tuple<std::vector<std::pair<int64_t, uint64_t>>, bool, std::optional<float>>;

HotkeyKeys keysOf(const HotkeyTrigger& hotkey) {
    std::vector<std::pair<int64_t, uint64_t>> strokes;
    for (const HotkeyStroke& stroke : hotkey.allStrokes()) {
        strokes.emplace_back(stroke.keycode, stroke.modifiers & KeyFlags::modifierMask);
    }
    const bool holds = hotkey.holdDuration && *hotkey.holdDuration > 0;
    return {std::move(strokes), hotkey.releaseOnly,
            holds ? hotkey.holdDuration : std::optional<float>{}};
}

std::string displayed(const HotkeyTrigger& hotkey) {
    std::string text;
    for (const HotkeyStroke& stroke : hotkey.allStrokes()) {
        text += (text.empty() ? "" : " ") + KeyCodeMap::chordText(stroke.keycode, stroke.modifiers);
    }
    return text;
}

// When the shortcuts of a launcher may run: always (one without contexts), or while one of
// these contexts is active. A launcher no active shortcut uses never fires.
struct LauncherUse {
    bool used = false;
    bool always = false;
    std::vector<EntityID> contexts{};
};

std::unordered_map<EntityID, LauncherUse> launcherUses(std::span<const Shortcut> shortcuts) {
    std::unordered_map<EntityID, LauncherUse> uses;
    for (const Shortcut& shortcut : shortcuts) {
        if (!shortcut.isActive) {
            continue;
        }
        std::vector<EntityID> contexts;
        for (const ContextReference& context : shortcut.contexts) {
            if (context.isEnabled) {
                contexts.push_back(context.id);
            }
        }
        if (!shortcut.contexts.empty() && contexts.empty()) {
            continue;  // every context switched off: it never runs
        }
        for (const LauncherReference& reference : shortcut.launchers) {
            if (!reference.isEnabled) {
                continue;
            }
            LauncherUse& use = uses[reference.id];
            use.used = true;
            use.always = use.always || shortcut.contexts.empty();
            use.contexts.insert(use.contexts.end(), contexts.begin(), contexts.end());
        }
    }
    return uses;
}

// The names of the contexts by identifier, built once for every warning that names them.
using ContextNames = std::unordered_map<EntityID, std::string>;

ContextNames contextNamesOf(std::span<const Context> contexts) {
    ContextNames names;
    for (const Context& context : contexts) {
        names.try_emplace(context.id, context.name);
    }
    return names;
}

// The contexts named as a message says them: `"Editor" or "Terminal"`.
std::string contextNames(const ContextNames& names, const std::vector<EntityID>& ids) {
    std::string text;
    for (size_t index = 0; index < ids.size(); ++index) {
        const auto found = names.find(ids[index]);
        const std::string name = found != names.end() && !found->second.empty()
                                     ? found->second
                                     : "context " + std::to_string(ids[index]);
        text += (index == 0 ? "\"" : index + 1 == ids.size() ? " or \"" : ", \"") + name + "\"";
    }
    return text;
}

// Which launcher's shortcuts run, in which context, when a press fits both `first` and the later
// `second`. The matcher fires every launcher a press fits in stored order, so where the shortcuts
// of both may run, both run, the earlier one's first; where only one's may, that one alone.
std::string whereBothFire(const ContextNames& names, size_t first, const LauncherUse& firstUse,
                          size_t second, const LauncherUse& secondUse) {
    const std::string order =
        "one press fires the shortcuts of both, those of " + indexed("launchers", first) + " first";
    if (firstUse.always && secondUse.always) {
        return "in every context " + order;
    }
    std::vector<EntityID> shared;
    for (EntityID context : firstUse.always ? secondUse.contexts : firstUse.contexts) {
        const bool inOther =
            firstUse.always || secondUse.always ||
            std::ranges::find(secondUse.contexts, context) != secondUse.contexts.end();
        if (inOther && std::ranges::find(shared, context) == shared.end()) {
            shared.push_back(context);
        }
    }
    std::string text = "while " + contextNames(names, shared) + " is active " + order;
    if (firstUse.always || secondUse.always) {
        text +=
            "; elsewhere only those of " + indexed("launchers", firstUse.always ? first : second);
    }
    return text;
}

// Two launchers with the same keys both fire on one press when shortcuts of both may run at
// once: one of them runs whatever the context, or both share a context. Shortcuts that share
// keys in different contexts are how a key means different things in different applications,
// and are left alone.
void warnDuplicateHotkeys(const CheckedEntities& entities, std::vector<DocumentProblem>& problems) {
    const auto uses = launcherUses(entities.shortcuts);
    const std::span<const Launcher> launchers = entities.launchers;
    const ContextNames names = contextNamesOf(entities.contexts);
    struct Seen {
        std::optional<size_t> firstUsed;    // the first launcher with these keys that fires
        std::optional<size_t> firstAlways;  // the first whose shortcuts run in any context
        std::unordered_map<EntityID, size_t> byContext;
    };
    std::map<HotkeyKeys, Seen> seen;
    for (size_t index = 0; index < entities.launchers.size(); ++index) {
        const Launcher& launcher = entities.launchers[index];
        const auto* hotkey = std::get_if<HotkeyTrigger>(&launcher.trigger);
        const auto use = uses.find(launcher.id);
        if (!hotkey || use == uses.end()) {
            continue;
        }
        Seen& same = seen[keysOf(*hotkey)];
        std::optional<size_t> other = use->second.always ? same.firstUsed : same.firstAlways;
        for (size_t c = 0; !other && c < use->second.contexts.size(); ++c) {
            if (const auto shared = same.byContext.find(use->second.contexts[c]);
                shared != same.byContext.end()) {
                other = shared->second;
            }
        }
        if (other) {
            problems.push_back({Severity::warning, indexed("launchers", index) + ".trigger",
                                "the hotkey " + displayed(*hotkey) + " is also that of " +
                                    namedLauncher(launchers, *other) + "; " +
                                    whereBothFire(names, *other, uses.at(launchers[*other].id),
                                                  index, use->second)});
        }
        same.firstUsed = same.firstUsed.value_or(index);
        if (use->second.always) {
            same.firstAlways = same.firstAlways.value_or(index);
        }
        for (EntityID context : use->second.contexts) {
            same.byContext.try_emplace(context, index);
        }
    }
}

}  // namespace

void warnAboutEntities(const CheckedEntities& entities, ReferenceScope scope,
                       std::vector<DocumentProblem>& problems) {
    warnActionKinds(entities.actions, problems);
    if (scope == ReferenceScope::withinEntities) {
        const Identifiers ids{.actions = identifiersOf(entities.actions),
                              .shortcuts = identifiersOf(entities.shortcuts),
                              .launchers = identifiersOf(entities.launchers),
                              .contexts = identifiersOf(entities.contexts),
                              .menus = identifiersOf(entities.menus)};
        warnReferences(entities, ids, problems);
    }
    warnLaunchersThatNeverFire(entities.launchers, problems);
    warnDuplicateHotkeys(entities, problems);
}

}  // namespace orvex
