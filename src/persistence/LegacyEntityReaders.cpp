/*
 * Turns one property-list dictionary into an action, shortcut, context, menu or palette. Each
 * reader first calls startLegacyEntity, which wraps the entry, reads its name and identifier and
 * records a failure; the reader must test `valid` before it touches the identifier. After that,
 * absent settings fall back to defaults, unusable list elements are left out, and a problem that
 * spoils the whole entity is recorded with its identifier and gives nothing. The application path
 * and delay helpers defined here also serve the launcher reader.
 */
#include "persistence/LegacyEntityReaders.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>

#include "base/Clock.h"
#include "persistence/LegacyDictionary.h"
#include "persistence/LegacyPathResolver.h"
#include "persistence/LegacyValues.h"

namespace orvex {

// Only the text decides the result. It is returned as it stands, without a look at the disk, and
// an empty text counts as no path, so callers need to handle just one kind of failure.
std::optional<std::string> LegacyPathResolver::resolveApplicationPath(
    const std::string* string, const PlistValue::Data* /*fsRefData*/) {
    if (string && !string->empty()) {
        return *string;
    }
    return std::nullopt;
}

// Makes any stored number fit for a float delay: absent gives 0, and an infinite or huge value is
// cut to the limit while it is still a double, before the narrowing cast. Negative values pass
// through down to the negative limit.
float legacyFloat(std::optional<double> seconds) {
    const double value = seconds.value_or(0);
    // Every comparison with NaN is false, so std::clamp would hand it back unchanged; it has to be
    // caught first.
    if (std::isnan(value)) {
        return 0;
    }
    return static_cast<float>(std::clamp(value, -kLongestDelaySeconds, kLongestDelaySeconds));
}

// The name and identifier are looked up before the entry is known to be a dictionary, so the
// wrapper's lookups must cope with one that is not. A missing name becomes "Untitled" and is no
// failure; a missing identifier is, because readers dereference `id` once `valid` holds.
LegacyEntityStart startLegacyEntity(const PlistValue& entry, const char* category,
                                    const char* idKey, const char* nameKey,
                                    LegacyMigrationCollector& collector) {
    const LegacyDictionary dictionary(entry);
    const std::string* name = dictionary.text(nameKey);
    LegacyEntityStart start{dictionary, name ? *name : "Untitled", dictionary.identifier(idKey)};
    // This test comes first so that a non-dictionary is reported as such and not as a missing
    // identifier. Its record has neither name nor identifier, since there is nothing to read them
    // from.
    if (!dictionary.isDictionary()) {
        collector.skip(
            {category, "", std::string("Could not parse ") + category + " entry", std::nullopt});
        start.valid = false;
    } else if (!start.id) {
        // The reason names the key that failed: a menu without a usable identifier gives "Could
        // not parse menuID".
        collector.skip(
            {category, start.name, std::string("Could not parse ") + idKey, std::nullopt});
        start.valid = false;
    }
    return start;
}

namespace {

constexpr const char* kResolveApplication = "Could not resolve AppFSRef to application path";

// A run setting: "runrepeatnum" and "runrepeatpause".
StepRepeat readRepeat(const LegacyDictionary& params) {
    // An absent count or pause becomes 0, so calling this on an empty dictionary still gives a
    // definite setting.
    return StepRepeat{params.integer("runrepeatnum").value_or(0),
                      legacyFloat(params.real("runrepeatpause"))};
}

// The range is checked before the cast, so a stored 7 or -1 gives `fallback` and never an
// out-of-range policy. An absent number is treated the same way.
StepPolicy readPolicy(const LegacyDictionary& params, const char* key, StepPolicy fallback) {
    const auto value = params.integer(key);
    return value && *value >= 0 && *value <= 6 ? static_cast<StepPolicy>(*value) : fallback;
}

// Reads one of a shortcut's step lists in stored order. A step without an identifier is dropped
// without a record in the collector: of three steps whose second has none, the first and third
// remain. A missing array gives an empty list, and repeated identifiers are all kept.
template <class Reference>
std::vector<Reference> readReferences(const LegacyDictionary& shortcut, const char* arrayKey,
                                      const char* idKey, const char* activeKey) {
    std::vector<Reference> references;
    const PlistValue::Array* entries = shortcut.array(arrayKey);
    if (!entries) {
        return references;
    }
    for (const PlistValue& entry : *entries) {
        const LegacyDictionary step(entry);
        const auto id = step.identifier(idKey);
        if (!id) {
            continue;
        }
        Reference reference;
        reference.id = *id;
        // A step that does not say whether it is active counts as enabled.
        reference.isEnabled = step.boolean(activeKey).value_or(true);
        // Decided at compile time, so the launcher and context reference types need no `repeat` or
        // `completion` member for this template to build.
        if constexpr (std::is_same_v<Reference, ActionReference>) {
            // Without this dictionary the reference keeps its own default repeat. A dictionary
            // that is present but empty does overwrite it, with count 0 and pause 0.
            if (const LegacyDictionary run = step.dictionary("cutactionrunparams");
                run.isDictionary()) {
                reference.repeat = readRepeat(run);
            }
            if (const LegacyDictionary result = step.dictionary("cutactionresultparams");
                result.isDictionary()) {
                // The two outcomes have different fallbacks: an absent or out-of-range policy lets
                // the run go on after a success but stops it after a failure.
                reference.completion =
                    StepCompletion{readPolicy(result, "resultsuccess", StepPolicy::continueRun),
                                   readPolicy(result, "resultfailing", StepPolicy::stop),
                                   legacyFloat(result.real("resultdelay"))};
            }
        }
        references.push_back(std::move(reference));
    }
    return references;
}

// Gives an empty map for a null pointer or a value that is not a dictionary, so callers can pass
// the result of `find` directly. The check is also what allows the map pointer below to be
// dereferenced.
Parameters parametersOf(const PlistValue* value) {
    if (!value || !value->dictionary()) {
        return {};
    }
    return *value->toAnyCodable().mapValue();
}

}  // namespace

// Reads the action's own keys, copies every other key into `params`, then settles the application
// path last. That last step can still reject the action, so nothing is handed out before it.
std::optional<Action> LegacyEntityReaders::action(const PlistValue& entry,
                                                  LegacyMigrationCollector& collector) {
    const auto start = startLegacyEntity(entry, "action", "actionID", "actionname", collector);
    if (!start.valid) {
        return std::nullopt;
    }
    // This refers into `start`, which therefore has to stay alive until the end of the function.
    const LegacyDictionary& dictionary = start.dictionary;
    Action action;
    action.id = *start.id;
    action.name = start.name;
    const std::string* pluginClass = dictionary.text("actionclass");
    action.pluginClass = pluginClass ? *pluginClass : kGenericActionClass;
    if (const std::string* rect = dictionary.text("actioneditorrect")) {
        action.editorRect = *rect;
    }
    // The rest of the dictionary is the plug-in's own settings, kept as they stand.
    static const std::set<std::string> kOwnKeys = {
        "actionID",        "actionname", "actionclass", "actioneditorrect",
        "applicationPath", "AppPath",    "AppFSRef"};
    // `entry.dictionary()` can be dereferenced because a valid start means the entry is a
    // dictionary. The three application keys are held back here so that raw path data does not
    // reach `params`; the resolved path is added below.
    for (const auto& [key, value] : *entry.dictionary()) {
        if (!kOwnKeys.contains(key)) {
            action.params.emplace(key, value.toAnyCodable());
        }
    }
    // The presence of a key matters, not its content. An action with none of the three keys needs
    // no application and passes; one that has any of them must yield a path or it is dropped.
    if (dictionary.has("applicationPath") || dictionary.has("AppPath") ||
        dictionary.has("AppFSRef")) {
        const std::string* path = dictionary.text("applicationPath");
        // "AppPath" is consulted only when "applicationPath" gives no text or an empty one. With
        // "applicationPath" empty and "AppPath" set to "/Apps/A.app", the second is used.
        if (!path || path->empty()) {
            path = dictionary.text("AppPath");
        }
        const auto resolved =
            LegacyPathResolver::resolveApplicationPath(path, dictionary.data("AppFSRef"));
        if (!resolved) {
            collector.skip({"action", start.name, kResolveApplication, start.id});
            return std::nullopt;
        }
        // Whichever key supplied the path, it is stored under this one name, so users of the
        // action have a single key to look up.
        action.params["applicationPath"] = *resolved;
    }
    return action;
}

// Once the start is valid, nothing here rejects the shortcut: bad steps are dropped by
// readReferences and absent settings keep their defaults. The identifiers in the step lists are
// not checked against the entities they point to.
std::optional<Shortcut> LegacyEntityReaders::shortcut(const PlistValue& entry,
                                                      LegacyMigrationCollector& collector) {
    const auto start = startLegacyEntity(entry, "shortcut", "cutID", "cutname", collector);
    if (!start.valid) {
        return std::nullopt;
    }
    const LegacyDictionary& dictionary = start.dictionary;
    Shortcut shortcut;
    shortcut.id = *start.id;
    shortcut.name = start.name;
    // Empty image data is treated like a missing image, leaving `iconData` as it was constructed.
    if (const PlistValue::Data* image = dictionary.data("cutimage"); image && !image->empty()) {
        shortcut.iconData = *image;
    }
    if (const std::string* rect = dictionary.text("cuteditorrect")) {
        shortcut.editorRect = *rect;
    }
    shortcut.actions =
        readReferences<ActionReference>(dictionary, "cutactions", "cutactionID", "cutactionactive");
    shortcut.launchers = readReferences<LauncherReference>(dictionary, "cutlaunchers",
                                                           "cutlauncherID", "cutlauncheractive");
    shortcut.contexts = readReferences<ContextReference>(dictionary, "cutcontexts", "cutcontextID",
                                                         "cutcontextactive");
    // Uses the same keys and the same defaults as an action step's run settings. Without the
    // dictionary, the shortcut's own default count and pause stay.
    if (const LegacyDictionary run = dictionary.dictionary("cutrunparams"); run.isDictionary()) {
        const StepRepeat repeat = readRepeat(run);
        shortcut.repeatCount = repeat.count;
        shortcut.repeatPause = repeat.delay;
    }
    return shortcut;
}

// Two problems reject a context: a condition number outside the accepted range, and a missing
// application path when the condition needs one. Unusable rules merely drop out of the list.
std::optional<Context> LegacyEntityReaders::context(const PlistValue& entry,
                                                    LegacyMigrationCollector& collector) {
    const auto start = startLegacyEntity(entry, "context", "contextID", "contextname", collector);
    if (!start.valid) {
        return std::nullopt;
    }
    const LegacyDictionary& dictionary = start.dictionary;
    Context context;
    context.id = *start.id;
    context.name = start.name;
    const int64_t condition = dictionary.integer("contexttype").value_or(0);
    // The check runs on the 64-bit number, before the cast can narrow it. The bounds are 0 and the
    // largest int32_t, so 2147483647 goes on to the cast while 2147483648 and -1 reject the
    // context.
    if (condition < 0 || condition > std::numeric_limits<int32_t>::max()) {
        collector.skip({"context", start.name, "Could not parse contexttype", start.id});
        return std::nullopt;
    }
    context.condition = static_cast<ContextCondition>(condition);
    // The path is looked up for every condition, so a context of type 0 keeps one if it is there.
    // Without a path, type 0 is still accepted, whereas type 1 is recorded and dropped.
    const auto path = LegacyPathResolver::resolveApplicationPath(
        dictionary.text("contextactivatedapplication"),
        dictionary.data("contextactivatedapplicationfsref"));
    if (path) {
        context.applicationPath = *path;
    } else if (condition != 0) {
        // Every condition but "always" looks at an application.
        collector.skip(
            {"context", start.name, "Could not resolve context application FSRef", start.id});
        return std::nullopt;
    }
    if (const std::string* rect = dictionary.text("contexteditorrect")) {
        context.editorRect = *rect;
    }
    if (const PlistValue::Array* rules = dictionary.array("contextrules")) {
        // Inside this loop `entry` is the rule and hides the parameter of the same name.
        for (const PlistValue& entry : *rules) {
            const LegacyDictionary rule(entry);
            const auto kind = rule.kind("ruletype", 0, 1);
            // The dictionary test stands beside the kind test so that a non-dictionary is dropped
            // whatever `kind` returns for it. The rule goes without a record, and the context
            // survives.
            if (!rule.isDictionary() || !kind) {
                continue;
            }
            ContextRule converted;
            converted.kind = static_cast<ContextRuleKind>(*kind);
            converted.isEnabled = rule.boolean("ruleactive").value_or(true);
            converted.params = parametersOf(rule.find("ruleparams"));
            context.rules.push_back(std::move(converted));
        }
    }
    return context;
}

// A menu with a valid start is always returned, even if none of its items could be converted and
// the list ends up empty.
std::optional<OXMenu> LegacyEntityReaders::menu(const PlistValue& entry,
                                                LegacyMigrationCollector& collector) {
    const auto start = startLegacyEntity(entry, "menu", "menuID", "menuname", collector);
    if (!start.valid) {
        return std::nullopt;
    }
    const LegacyDictionary& dictionary = start.dictionary;
    OXMenu menu;
    menu.id = *start.id;
    menu.name = start.name;
    menu.imageIsTemplate = dictionary.boolean("menuimageistemplate").value_or(true);
    if (const PlistValue::Array* items = dictionary.array("menuitems")) {
        for (const PlistValue& entry : *items) {
            const LegacyDictionary item(entry);
            if (!item.isDictionary()) {
                continue;
            }
            MenuItem converted;
            converted.isShown = item.boolean("menuitemactive").value_or(true);
            converted.params = parametersOf(item.find("menuitemparams"));
            // The raw number is compared with the known kinds and never cast, so an unknown type
            // cannot end up in `kind`. An absent type counts as 0.
            const int64_t type = item.integer("menuitemtype").value_or(0);
            if (type == static_cast<int64_t>(MenuItemKind::action)) {
                converted.kind = MenuItemKind::action;
                // An item without a target identifier is kept, with 0 as its target.
                converted.targetID = item.identifier("menuitemactionID").value_or(0);
            } else if (type == static_cast<int64_t>(MenuItemKind::shortcut)) {
                converted.kind = MenuItemKind::shortcut;
                converted.targetID = item.identifier("menuitemshortcutID").value_or(0);
            } else if (type == static_cast<int64_t>(MenuItemKind::separator)) {
                converted.kind = MenuItemKind::separator;
                if (const std::string* label = item.text("menuitemseparatorlabel")) {
                    converted.separatorLabel = *label;
                }
            } else {
                // The earlier application's own entries (quit, preferences, submenus of its
                // own) have no counterpart here.
                collector.skip(
                    {"menu", start.name, "Built-in menu items are not imported", start.id});
                // Only the item is lost. The record carries the menu's name and identifier, so
                // three such items add three records for the same menu.
                continue;
            }
            menu.items.push_back(std::move(converted));
        }
    }
    return menu;
}

// Like a menu, a palette with a valid start is always returned; the settings below fall back one
// by one.
std::optional<Palette> LegacyEntityReaders::palette(const PlistValue& entry,
                                                    LegacyMigrationCollector& collector) {
    const auto start = startLegacyEntity(entry, "palette", "paletteID", "palettename", collector);
    if (!start.valid) {
        return std::nullopt;
    }
    const LegacyDictionary& dictionary = start.dictionary;
    Palette palette;
    palette.id = *start.id;
    palette.name = start.name;
    palette.showOnActivate = dictionary.boolean("paletteshowactive").value_or(false);
    // An origin that `kind` does not accept becomes 0, so a bad number here does not cost the
    // whole palette.
    palette.locationOrigin =
        static_cast<PaletteOrigin>(dictionary.kind("palettelocationorigin", 0, 3).value_or(0));
    palette.titleOutside = dictionary.boolean("palettetitleoutside").value_or(false);
    palette.outsideTransparency = dictionary.real("paletteoutsidetransparency").value_or(1.0);
    // `value_or` replaces just an absent number; a stored NaN would get through it, so it is set
    // to the same default here.
    if (std::isnan(palette.outsideTransparency)) {
        palette.outsideTransparency = 1.0;
    }
    palette.itemsInWidth = dictionary.integer("paletteitemsinwidth").value_or(1);
    if (const PlistValue::Array* items = dictionary.array("paletteitems")) {
        for (const PlistValue& entry : *items) {
            const LegacyDictionary item(entry);
            const auto type = item.kind("paletteitemtype", 0, 1);
            if (!item.isDictionary() || !type) {
                continue;
            }
            PaletteItem converted;
            converted.kind = static_cast<PaletteItemKind>(*type);
            converted.isShown = item.boolean("paletteitemactive").value_or(true);
            converted.params = parametersOf(item.find("paletteitemparams"));
            // The item's type picks the key: 0 reads the action identifier, 1 the shortcut
            // identifier. If that key is missing, the item stays with target 0, even when the
            // other key is present.
            converted.targetID =
                item.identifier(*type == 0 ? "paletteitemactionID" : "paletteitemshortcutID")
                    .value_or(0);
            palette.items.push_back(std::move(converted));
        }
    }
    return palette;
}

}  // namespace orvex
