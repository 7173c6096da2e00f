/*
 * Import and export each come in two layers: a function that works on a DataStore handed to it,
 * and a thin wrapper that applies it to the engine's document. Import merges into a copy and gives
 * it to the engine only when something changed, while export reads the store directly and turns
 * names into identifiers before it asks for the bundle. A malformed request is refused by
 * throwing, before the engine is touched.
 */
#include "engine/ExchangeControlRequests.h"

#include <stdexcept>

#include "base/AtomicFile.h"
#include "engine/NameMatching.h"
#include "engine/OXEngine.h"
#include "persistence/ImportExport.h"

namespace orvex {

nlohmann::json importIntoStore(DataStore& store, std::string_view data, WallTime now) {
    const ImportReport report = ImportExport::importBundle(data, store, now);
    // A bundle that changed nothing returns here, before the secrets are moved, and its answer
    // leaves out the counts per kind.
    if (report.totalChanged() == 0) {
        return {{"summary", report.summary()}, {"imported", 0}, {"changed", false}};
    }
    // Credentials that came in as plain text go to the secret store, as at load.
    OXEngine::migrateSecretsToKeychain(store);
    return {{"summary", report.summary()},           {"changed", true},
            {"imported", report.totalImported()},    {"actions", report.actionsImported},
            {"shortcuts", report.shortcutsImported}, {"launchers", report.launchersImported},
            {"contexts", report.contextsImported},   {"menus", report.menusImported},
            {"palettes", report.palettesImported}};
}

nlohmann::json importRequest(OXEngine& engine, const nlohmann::json& request, WallTime now) {
    const auto path = request.find("path");
    if (path == request.end() || !path->is_string()) {
        throw std::invalid_argument("the request has no \"path\" text");
    }
    const std::string data = readFile(path->get<std::string>());
    // The merge runs on a copy, so that an import that throws halfway leaves the engine's document
    // as it was.
    DataStore store = engine.dataStore();
    nlohmann::json answer = importIntoStore(store, data, now);
    // An unchanged document is neither replaced nor noted as edited.
    if (answer.value("changed", false)) {
        engine.setDataStore(std::move(store));
        engine.noteDataStoreEdited();
    }
    return answer;
}

nlohmann::json exportRequest(const OXEngine& engine, const nlohmann::json& request, WallTime now) {
    return exportFromStore(engine.dataStore(), request, now);
}

nlohmann::json exportFromStore(const DataStore& store, const nlohmann::json& request,
                               WallTime now) {
    // A true "all" wins over "names", which is then not looked at.
    if (request.value("all", false)) {
        return {{"bundle", ImportExport::exportAll(store, now)},
                {"missing", nlohmann::json::array()}};
    }
    const auto names = request.find("names");
    if (names == request.end()) {
        throw std::invalid_argument("the request names no shortcut and does not ask for all");
    }
    const NamedShortcuts named = shortcutsNamed(store, *names);
    return {{"bundle", ImportExport::exportShortcuts(named.ids, store, now)},
            {"missing", named.missing}};
}

NamedShortcuts shortcutsNamed(const DataStore& store, const nlohmann::json& names) {
    if (!names.is_array() || names.empty()) {
        throw std::invalid_argument("the request names no shortcut");
    }
    NamedShortcuts named;
    for (const auto& name : names) {
        if (!name.is_string()) {
            throw std::invalid_argument("the shortcut names must be texts");
        }
        bool found = false;
        // The search goes on after a match, so a name that two shortcuts share puts both
        // identifiers into the export.
        for (const Shortcut& shortcut : store.shortcuts) {
            if (namesEqual(shortcut.name, name.get<std::string>())) {
                named.ids.push_back(shortcut.id);
                found = true;
            }
        }
        if (!found) {
            named.missing.push_back(name);
        }
    }
    return named;
}

}  // namespace orvex
