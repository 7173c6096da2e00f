#include "engine/DocumentCheck.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "base/JsonInput.h"
#include "model/DataStore.h"
#include "model/DocumentCodec.h"
#include "plugins/actions/ActionPluginRegistry.h"
#include "triggers/DateTriggerCalendar.h"

namespace orvex {
namespace {

using Severity = DocumentProblem::Severity;

template <class T>
void decodeEach(const nlohmann::json& document, const char* key,
                std::vector<DocumentProblem>& problems) {
    const auto found = document.find(key);
    if (found == document.end() || !found->is_array()) {
        return;
    }
    for (size_t index = 0; index < found->size(); ++index) {
        try {
            (void)fromJson<T>((*found)[index],
                              std::string(key) + "[" + std::to_string(index) + "]");
        } catch (const DocumentDecodingError& error) {
            problems.push_back({Severity::error, error.path(), error.problem()});
        }
    }
}

std::string validActionKinds() {
    std::string list;
    for (std::string_view name : actionPluginClasses()) {
        list += (list.empty() ? "" : ", ") + std::string(name);
    }
    return list;
}

// Warns about each reference in `references` (at `path`) to an entity `exists` does not find.
template <class Reference, class Exists>
void checkReferences(const std::vector<Reference>& references, const std::string& path,
                     const char* kind, Exists exists, std::vector<DocumentProblem>& problems) {
    for (size_t index = 0; index < references.size(); ++index) {
        if (!exists(references[index].id)) {
            problems.push_back(
                {Severity::warning, path + "[" + std::to_string(index) + "].id",
                 "no " + std::string(kind) + " has id " + std::to_string(references[index].id)});
        }
    }
}

void warn(const DataStore& store, std::vector<DocumentProblem>& problems) {
    const auto hasAction = [&](EntityID id) { return store.action(id) != nullptr; };
    const auto hasLauncher = [&](EntityID id) { return store.launcher(id) != nullptr; };
    const auto hasContext = [&](EntityID id) { return store.context(id) != nullptr; };
    for (size_t index = 0; index < store.actions.size(); ++index) {
        const std::string& kind = store.actions[index].pluginClass;
        const auto& kinds = actionPluginClasses();
        if (std::find(kinds.begin(), kinds.end(), kind) == kinds.end()) {
            problems.push_back(
                {Severity::warning, "actions[" + std::to_string(index) + "].pluginClass",
                 "no action kind is named \"" + kind + "\"; the kinds are: " + validActionKinds()});
        }
    }
    for (size_t index = 0; index < store.shortcuts.size(); ++index) {
        const Shortcut& shortcut = store.shortcuts[index];
        const std::string path = "shortcuts[" + std::to_string(index) + "]";
        checkReferences(shortcut.actions, path + ".actions", "action", hasAction, problems);
        checkReferences(shortcut.launchers, path + ".launchers", "launcher", hasLauncher, problems);
        checkReferences(shortcut.contexts, path + ".contexts", "context", hasContext, problems);
    }
    for (size_t index = 0; index < store.palettes.size(); ++index) {
        const std::string path = "palettes[" + std::to_string(index) + "]";
        checkReferences(store.palettes[index].launchers, path + ".launchers", "launcher",
                        hasLauncher, problems);
        checkReferences(store.palettes[index].contexts, path + ".contexts", "context", hasContext,
                        problems);
    }
    for (size_t index = 0; index < store.launchers.size(); ++index) {
        const auto* date = std::get_if<DateTrigger>(&store.launchers[index].trigger);
        if (date && !DateTriggerCalendar::parseTime(date->time)) {
            problems.push_back({Severity::warning,
                                "launchers[" + std::to_string(index) + "].trigger.time",
                                "the time \"" + date->time +
                                    "\" is not an hour and minute such as \"7:30\"; this "
                                    "launcher never fires"});
        }
    }
}

}  // namespace

std::vector<DocumentProblem> checkDocument(std::string_view text) {
    std::vector<DocumentProblem> problems;
    try {
        warn(decodeJsonText<DataStore>(text), problems);
        return problems;
    } catch (const DocumentDecodingError& whole) {
        // The decoder stops at the first fault; each entity is decoded again on its own, so
        // that every broken one is named.
        const nlohmann::json document = parseOutsideJson(text);
        if (document.is_object()) {
            decodeEach<Action>(document, "actions", problems);
            decodeEach<Shortcut>(document, "shortcuts", problems);
            decodeEach<Launcher>(document, "launchers", problems);
            decodeEach<Context>(document, "contexts", problems);
            decodeEach<OXMenu>(document, "menus", problems);
            decodeEach<Palette>(document, "palettes", problems);
        }
        if (problems.empty()) {
            problems.push_back({Severity::error, whole.path(), whole.problem()});
        }
    }
    return problems;
}

}  // namespace orvex
