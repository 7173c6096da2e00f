#pragma once

#include <cstdint>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "base/Clock.h"
#include "model/DataStore.h"

namespace orvex {

// The file users share: shortcuts with the actions, launchers and contexts they use, or a whole
// document. Its entities keep the identifiers they had where they were exported; an import gives
// them new ones.
struct ExportBundle {
    static constexpr int64_t kCurrentVersion = 3;

    int64_t version = kCurrentVersion;
    WallTime exportDate{};
    std::vector<Action> actions{};
    std::vector<Shortcut> shortcuts{};
    std::vector<Launcher> launchers{};
    std::vector<Context> contexts{};
    std::vector<OXMenu> menus{};
    std::vector<Palette> palettes{};

    bool operator==(const ExportBundle&) const = default;
};

// One reason a text is not a bundle: where (in the document's notation, "actions[2].name";
// empty for the whole text) and what is wrong.
struct BundleProblem {
    std::string path;
    std::string problem;

    bool operator==(const BundleProblem&) const = default;
};

// The bundle's file text: pretty-printed, keys sorted, the date as ISO 8601 text.
std::string encodeExportBundle(const ExportBundle& bundle);

// Every key is required with its type, and each entity must decode; anything else throws
// DocumentDecodingError naming the first fault. Unknown keys are ignored.
ExportBundle decodeExportBundle(std::string_view text);

// Reads what it can of `json` and adds every reason it is not a bundle to `problems`, like a
// linter: each missing or mistyped key and each entity that does not decode. The bundle is
// whole only when nothing was added.
ExportBundle readExportBundle(const nlohmann::json& json, std::vector<BundleProblem>& problems);

// True when `json` looks meant as a bundle rather than a document: an object with the bundle's
// own "exportDate" or "version" key.
bool looksLikeExportBundle(const nlohmann::json& json);

}  // namespace orvex
