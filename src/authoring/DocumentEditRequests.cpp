/*
 * Serves reads and replacements of the whole document, using a content hash to detect that it
 * changed in between. Requests are posted to the run loop and answered there, and exceptions
 * become failure replies. A replacement passes the revision check, secret migration and a
 * comparison with the current store before it is published, and runs of removed shortcuts are
 * stopped last.
 */
#include "authoring/DocumentEditRequests.h"

#include <set>

#include "base/RunLoop.h"
#include "base/Sha256.h"
#include "engine/OXEngine.h"
#include "model/DocumentCodec.h"

namespace orvex {

// Hashes the encoded JSON, so the revision follows from content alone and no counter has to be
// kept. Each call encodes the whole document.
std::string documentRevision(const DataStore& store) {
    return sha256Hex(encodeJsonText(store));
}

bool DocumentEditRequests::handles(const nlohmann::json& request) {
    const std::string name = request.value("request", "");
    return name == "document-get" || name == "document-replace";
}

void DocumentEditRequests::handle(const nlohmann::json& request,
                                  ControlRequestHandler::Reply reply) {
    // The request is copied and the reply moved into the task, because it may run after handle()
    // has returned. `this` is captured as a plain pointer.
    loop_.post([this, request, reply = std::move(reply)] {
        try {
            answer(request, reply);
        } catch (const std::exception& error) {
            reply(ControlRequestHandler::failure(error.what()));
        }
    });
}

void DocumentEditRequests::answer(const nlohmann::json& request,
                                  const ControlRequestHandler::Reply& reply) {
    // The weak pointer lets the engine go away while requests are still queued; the lock keeps it
    // alive until this answer is done.
    const auto engine = engine_.lock();
    if (!engine) {
        reply(ControlRequestHandler::failure("the engine is shutting down"));
        return;
    }
    const DataStore& current = engine->dataStore();
    if (request.at("request") == "document-get") {
        reply(ControlRequestHandler::success(
            {{"document", toJson(current)}, {"revision", documentRevision(current)}}));
        return;
    }
    const auto revision = request.find("revision");
    const auto document = request.find("document");
    if (revision == request.end() || !revision->is_string() || document == request.end()) {
        reply(ControlRequestHandler::failure("the request needs \"revision\" and \"document\""));
        return;
    }
    // Check and replacement run in the same loop task, so no other task on the loop can change the
    // document between them.
    if (*revision != documentRevision(current)) {
        reply(ControlRequestHandler::failure(kDocumentChangedMessage));
        return;
    }
    DataStore store = fromJson<DataStore>(*document);
    // Migration comes before the comparison, so the store is compared, and later published, in its
    // migrated form.
    OXEngine::migrateSecretsToKeychain(store);
    if (store == current) {
        reply(ControlRequestHandler::success({{"changed", false}}));
        return;
    }
    std::set<EntityID> kept;
    for (const Shortcut& shortcut : store.shortcuts) {
        kept.insert(shortcut.id);
    }
    // Collected before setDataStore, while `current` still describes the old document.
    std::vector<EntityID> removed;
    for (const Shortcut& shortcut : current.shortcuts) {
        if (!kept.contains(shortcut.id)) {
            removed.push_back(shortcut.id);
        }
    }
    engine->setDataStore(std::move(store));
    engine->noteDataStoreEdited();
    // A run keeps the steps it started with: what was taken out must not go on running.
    for (const EntityID id : removed) {
        engine->stopShortcutRuns(id);
    }
    reply(ControlRequestHandler::success({{"changed", true}}));
}

}  // namespace orvex
