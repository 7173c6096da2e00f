/*
 * Moves bundles into and out of a DataStore, either the running engine's or one the caller holds.
 * An import goes from the calling thread to the worker for parsing, then to the loop for merging;
 * an export copies the document on the loop and encodes it on the worker. Both methods build on
 * the free functions here, which report bad input by throwing, and turn those exceptions into
 * failure replies.
 */
#include "control/ExchangeControlRequests.h"

#include <stdexcept>

#include "base/Base64.h"
#include "base/RunLoop.h"
#include "engine/NameMatching.h"
#include "engine/OXEngine.h"
#include "persistence/ImportExport.h"

namespace orvex {

// The bundle is read completely before the merge begins, so a text that makes readBundle() throw
// leaves `store` untouched.
nlohmann::json importIntoStore(DataStore& store, std::string_view data, WallTime now) {
    return mergeIntoStore(store, ImportExport::readBundle(data, now));
}

nlohmann::json mergeIntoStore(DataStore& store, const ExportBundle& bundle) {
    const ImportReport report = ImportExport::merge(bundle, store);
    // An unchanged store returns early, without the secret migration and the counts by kind.
    // importBundle() relies on "changed" to decide whether to replace the engine's document.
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

void ExchangeControlRequests::importBundle(const nlohmann::json& request, Reply reply) {
    const auto data = request.find("data");
    if (data == request.end() || !data->is_string()) {
        reply(ControlRequestHandler::failure(
            "the request has no \"data\" text (the file's bytes in Base64); this daemon never "
            "opens a path it is sent"));
        return;
    }
    // The bytes are held through a shared pointer, so copying the task that captures them copies a
    // pointer and not the bundle.
    auto bytes = std::make_shared<std::string>();
    try {
        *bytes = Base64::decode(data->get_ref<const std::string&>());
    } catch (const Base64Error& error) {
        reply(ControlRequestHandler::failure(std::string("the bundle's bytes are not Base64: ") +
                                             error.what()));
        return;
    }
    // The limit applies to the decoded bytes, not to the longer Base64 text, and is checked before
    // the worker is given anything to do.
    if (bytes->size() > ImportExport::kMaxBundleBytes) {
        reply(ControlRequestHandler::failure(ImportExport::tooLargeMessage()));
        return;
    }
    // The time is taken when the request comes, so a wait in the worker's queue does not shift it.
    const WallTime now = loop_.clock().wallNow();
    // The members are captured one by one instead of `this`, so the task does not need this object
    // to exist, only the loop.
    worker_.post([&loop = loop_, engine = engine_, bytes, now, reply] {
        auto bundle = std::make_shared<ExportBundle>();
        try {
            *bundle = ImportExport::readBundle(*bytes, now);
        } catch (const std::exception& error) {
            reply(ControlRequestHandler::failure(error.what()));
            return;
        }
        // The document is read and replaced in one turn of the loop, so that no edit made
        // meanwhile is lost.
        loop.post([engine, bundle, reply] {
            // The engine is locked only now, since it may have gone while the bundle was being
            // read; until then the import does not keep it alive.
            const auto alive = engine.lock();
            if (!alive) {
                reply(ControlRequestHandler::failure("the engine is shutting down"));
                return;
            }
            try {
                // The merge works on a copy. If it throws, the copy is dropped and the engine's
                // document stays as it was.
                DataStore store = alive->dataStore();
                nlohmann::json answer = mergeIntoStore(store, *bundle);
                // A merge that changed nothing neither replaces the document nor marks it as
                // edited.
                if (answer.value("changed", false)) {
                    alive->setDataStore(std::move(store));
                    alive->noteDataStoreEdited();
                }
                reply(ControlRequestHandler::success(std::move(answer)));
            } catch (const std::exception& error) {
                reply(ControlRequestHandler::failure(error.what()));
            }
        });
    });
}

// The engine is locked just long enough to copy its document. The worker's task then holds the
// copy and no engine, so later edits do not reach the export.
void ExchangeControlRequests::exportBundle(const nlohmann::json& request, Reply reply) {
    const auto engine = engine_.lock();
    if (!engine) {
        reply(ControlRequestHandler::failure("the engine is shutting down"));
        return;
    }
    worker_.post(
        // The copy is the one part on the loop: the export is of the document of this moment.
        [document = std::make_shared<const DataStore>(engine->dataStore()), request,
         now = loop_.clock().wallNow(), reply] {
            try {
                reply(ControlRequestHandler::success(exportFromStore(*document, request, now)));
            } catch (const std::exception& error) {
                reply(ControlRequestHandler::failure(error.what()));
            }
        });
}

nlohmann::json exportFromStore(const DataStore& store, const nlohmann::json& request,
                               WallTime now) {
    // "all" takes precedence, and any names sent with it are ignored. "missing" is then an empty
    // list, so both kinds of export answer with the same keys.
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
    // An empty list is refused, so that it does not pass for a successful export of nothing.
    if (!names.is_array() || names.empty()) {
        throw std::invalid_argument("the request names no shortcut");
    }
    NamedShortcuts named;
    for (const auto& name : names) {
        if (!name.is_string()) {
            throw std::invalid_argument("the shortcut names must be texts");
        }
        bool found = false;
        // The search goes on after a match, unlike that of a run request: if two shortcuts are
        // called "Mail", asking for "Mail" exports both.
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
