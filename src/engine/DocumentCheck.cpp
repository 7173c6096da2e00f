#include "engine/DocumentCheck.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "base/JsonInput.h"
#include "model/DataStore.h"
#include "model/DocumentCodec.h"
#include "persistence/ExportBundle.h"
#include "persistence/LegacyExportFile.h"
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

void warnActionKinds(const std::vector<Action>& actions, std::vector<DocumentProblem>& problems) {
    for (size_t index = 0; index < actions.size(); ++index) {
        const std::string& kind = actions[index].pluginClass;
        const auto& kinds = actionPluginClasses();
        if (std::find(kinds.begin(), kinds.end(), kind) == kinds.end()) {
            problems.push_back(
                {Severity::warning, "actions[" + std::to_string(index) + "].pluginClass",
                 "no action kind is named \"" + kind + "\"; the kinds are: " + validActionKinds()});
        }
    }
}

void warnLauncherTimes(const std::vector<Launcher>& launchers,
                       std::vector<DocumentProblem>& problems) {
    for (size_t index = 0; index < launchers.size(); ++index) {
        const auto* date = std::get_if<DateTrigger>(&launchers[index].trigger);
        if (date && !DateTriggerCalendar::parseTime(date->time)) {
            problems.push_back({Severity::warning,
                                "launchers[" + std::to_string(index) + "].trigger.time",
                                "the time \"" + date->time +
                                    "\" is not an hour and minute such as \"7:30\"; this "
                                    "launcher never fires"});
        }
    }
}

// Warns about each application a context or an application launcher names that no installed
// application answers to: a misspelt name there fails silently, since the context then never
// holds (or always does) and the launcher never fires.
void warnUninstalledApplications(const std::vector<Launcher>& launchers,
                                 const std::vector<Context>& contexts,
                                 const ApplicationInstalled& isInstalled,
                                 std::vector<DocumentProblem>& problems) {
    if (!isInstalled) {
        return;
    }
    const auto check = [&](const std::string& name, const std::string& path) {
        if (!name.empty() && !isInstalled(name)) {
            problems.push_back(
                {Severity::warning, path,
                 "no installed application answers to \"" + name +
                     "\"; name it by its program (/usr/bin/gedit or gedit), its desktop id "
                     "(org.gnome.gedit) or its window class (Gedit)"});
        }
    };
    for (size_t index = 0; index < launchers.size(); ++index) {
        if (const auto* application = std::get_if<ApplicationTrigger>(&launchers[index].trigger)) {
            check(application->applicationPath,
                  "launchers[" + std::to_string(index) + "].trigger.applicationPath");
        }
    }
    for (size_t index = 0; index < contexts.size(); ++index) {
        check(contexts[index].applicationPath,
              "contexts[" + std::to_string(index) + "].applicationPath");
    }
}

void warn(const DataStore& store, std::vector<DocumentProblem>& problems) {
    const auto hasAction = [&](EntityID id) { return store.action(id) != nullptr; };
    const auto hasLauncher = [&](EntityID id) { return store.launcher(id) != nullptr; };
    const auto hasContext = [&](EntityID id) { return store.context(id) != nullptr; };
    warnActionKinds(store.actions, problems);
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
    warnLauncherTimes(store.launchers, problems);
}

// A bundle's references may point outside it, into the document it is imported into, so only
// what is wrong whatever the document holds is warned about.
std::vector<DocumentProblem> checkBundle(const nlohmann::json& bundle,
                                         const ApplicationInstalled& isInstalled) {
    std::vector<BundleProblem> faults;
    const ExportBundle decoded = readExportBundle(bundle, faults);
    std::vector<DocumentProblem> problems;
    for (const BundleProblem& fault : faults) {
        problems.push_back({Severity::error, fault.path, fault.problem});
    }
    if (problems.empty()) {
        warnActionKinds(decoded.actions, problems);
        warnLauncherTimes(decoded.launchers, problems);
        warnUninstalledApplications(decoded.launchers, decoded.contexts, isInstalled, problems);
    }
    return problems;
}

// The earlier application's export file: every entry that an import would leave out.
std::optional<std::vector<DocumentProblem>> checkLegacyExport(std::string_view text) {
    LegacyMigrationCollector collector;
    std::vector<std::string> paths;
    if (!readLegacyExportFile(text, WallTime{}, &collector, &paths)) {
        return std::nullopt;
    }
    std::vector<DocumentProblem> problems;
    for (size_t index = 0; index < collector.skipped.size(); ++index) {
        const LegacySkippedItem& item = collector.skipped[index];
        problems.push_back(
            {Severity::warning, paths[index],
             item.category + " '" + item.name + "'" +
                 (item.legacyID ? " (id " + std::to_string(*item.legacyID) + ")" : "") +
                 " is left out: " + item.reason});
    }
    return problems;
}

}  // namespace

std::vector<DocumentProblem> checkDocument(std::string_view text,
                                           const ApplicationInstalled& isInstalled) {
    if (const nlohmann::json json = parseOutsideJson(text); looksLikeExportBundle(json)) {
        return checkBundle(json, isInstalled);
    } else if (json.is_discarded()) {
        if (auto legacy = checkLegacyExport(text)) {
            return std::move(*legacy);
        }
    }
    std::vector<DocumentProblem> problems;
    try {
        const DataStore store = decodeJsonText<DataStore>(text);
        warn(store, problems);
        warnUninstalledApplications(store.launchers, store.contexts, isInstalled, problems);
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
