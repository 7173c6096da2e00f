#pragma once

#include <nlohmann/json.hpp>
#include <vector>

#include "base/Clock.h"
#include "model/DataStore.h"

namespace orvex {

class OXEngine;

// The control socket's import and export requests. The daemon owns the document, so a bundle
// joins it here, on the main loop, and the engine saves it like any other edit:
//
//   import {path}           reads the file at `path` (a bundle or the earlier application's
//                           export) and merges it under new identifiers; answers the report's
//                           counts and "summary"
//   export {all | names}    answers "bundle", the text of a bundle of the whole document or of
//                           the named shortcuts (names compared as `orvex run` compares them);
//                           "missing" lists the names that matched no shortcut
//
// Both throw std::exception with a message for the user when the request cannot be done; the
// document is then unchanged.
nlohmann::json importRequest(OXEngine& engine, const nlohmann::json& request, WallTime now);
nlohmann::json exportRequest(const OXEngine& engine, const nlohmann::json& request, WallTime now);

// The same two on a document held elsewhere (`orvex import` and `export` while no daemon runs).
// importIntoStore merges the bundle text `data` into `store`, moving credentials that came in as
// plain text to the secret store, and answers as importRequest does, with "changed" false when
// the store was left as it was.
nlohmann::json importIntoStore(DataStore& store, std::string_view data, WallTime now);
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
