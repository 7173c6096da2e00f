#pragma once

#include <memory>
#include <nlohmann/json.hpp>
#include <vector>

#include "base/Clock.h"
#include "base/Executor.h"
#include "control/ControlRequestHandler.h"
#include "model/DataStore.h"
#include "persistence/ExportBundle.h"

namespace orvex {

class OXEngine;
class RunLoop;

// The control socket's import and export requests. The daemon owns the document, so a bundle
// joins it here and the engine saves it like any other edit; what takes long (decoding a
// bundle, encoding a whole document) runs on the worker, so that the loop goes on serving
// hotkeys and other requests meanwhile:
//
//   import {data}           `data` is the Base64 text of a file's bytes (a bundle or the earlier
//                           application's export), read by the client with its own rights: the
//                           daemon never opens a path it was sent. Decoded on the worker and
//                           merged under new identifiers on the loop; answers the report's counts
//                           and "summary", and "changed"
//   export {all | names}    answers "bundle", the text of a bundle of the document as it was when
//                           the request came, whole or the named shortcuts (names compared as
//                           `orvex run` compares them), encoded on the worker; "missing" lists
//                           the names that matched no shortcut
//
// A failure answers its message for the user, and then the document is unchanged.
//
// Threads: import() may be called from any thread (the control socket reads a long request off
// the loop, and the bundle's bytes are never copied onto it); export() on the loop. Both reply
// once, from any thread. The worker and the loop must outlive the tasks handed to them.
class ExchangeControlRequests {
  public:
    using Reply = ControlRequestHandler::Reply;

    ExchangeControlRequests(RunLoop& loop, std::weak_ptr<OXEngine> engine, Executor& worker)
        : loop_(loop), engine_(std::move(engine)), worker_(worker) {}

    void importBundle(const nlohmann::json& request, Reply reply);
    void exportBundle(const nlohmann::json& request, Reply reply);

  private:
    RunLoop& loop_;
    std::weak_ptr<OXEngine> engine_;
    Executor& worker_;
};

// The same two on a document held elsewhere (`orvex import` and `export` while no daemon runs).
// importIntoStore merges the bundle text `data` into `store`, moving credentials that came in as
// plain text to the secret store, and answers as an import request does, with "changed" false
// when the store was left as it was; mergeIntoStore does the same with a bundle already read.
nlohmann::json importIntoStore(DataStore& store, std::string_view data, WallTime now);
nlohmann::json mergeIntoStore(DataStore& store, const ExportBundle& bundle);
nlohmann::json exportFromStore(const DataStore& store, const nlohmann::json& request, WallTime now);

// The shortcuts an export names: every shortcut each name of `names` matches, compared as
// `orvex run` compares names, and in `missing` the names that matched none. Throws
// std::invalid_argument when `names` is not a list of texts with at least one.
struct NamedShortcuts {
    std::vector<EntityID> ids;
    nlohmann::json missing = nlohmann::json::array();
};
NamedShortcuts shortcutsNamed(const DataStore& store, const nlohmann::json& names);

}  // namespace orvex
