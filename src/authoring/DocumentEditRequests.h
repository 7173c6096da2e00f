#pragma once

#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "control/ControlRequestHandler.h"
#include "model/DataStore.h"

namespace orvex {

class OXEngine;
class RunLoop;

// The control socket's requests for edits made on a copy of the document (`orvex apply`,
// `orvex edit`), so that the daemon stays the document's one writer:
//
//   document-get                     answers "document", the document in its stored JSON form,
//                                    and "revision", which names that version of it
//   document-replace {revision, document}
//                                    publishes and saves `document` when the daemon's document
//                                    is still at `revision`; otherwise fails with
//                                    kDocumentChangedMessage and changes nothing. Runs of
//                                    shortcuts it removes are stopped. Answers "changed"
//
// Credentials written in plain text go to the secret store, as with an import.
//
// Threads: handle() may be called from any thread; it hops to the main loop, where the engine
// lives, and replies from there. The object must outlive the loop's run.
class DocumentEditRequests {
  public:
    static constexpr const char* kDocumentChangedMessage =
        "the document changed since it was read; nothing was applied";

    DocumentEditRequests(RunLoop& loop, std::weak_ptr<OXEngine> engine)
        : loop_(loop), engine_(std::move(engine)) {}

    static bool handles(const nlohmann::json& request);
    void handle(const nlohmann::json& request, ControlRequestHandler::Reply reply);

  private:
    void answer(const nlohmann::json& request, const ControlRequestHandler::Reply& reply);

    RunLoop& loop_;
    std::weak_ptr<OXEngine> engine_;
};

// The name of one version of a document: equal documents have equal revisions.
std::string documentRevision(const DataStore& store);

}  // namespace orvex
