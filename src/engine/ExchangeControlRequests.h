#pragma once

#include <nlohmann/json.hpp>

#include "base/Clock.h"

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

}  // namespace orvex
