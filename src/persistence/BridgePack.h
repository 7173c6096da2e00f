#pragma once

#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <vector>

#include "model/DataStore.h"

namespace orvex {

// Who made a bridge pack, for which application, and what it is.
struct BridgePackManifest {
    std::string id{};
    std::string name{};
    std::string description{};
    std::string version{};
    std::string author{};
    std::string targetAppBundleID{};
    std::string targetAppName{};
    std::string minOrvexVersion{};
    std::vector<std::string> tags{};
    std::optional<std::string> url{};
    std::optional<std::string> license{};

    bool operator==(const BridgePackManifest&) const = default;
};

// One of the target application's own keyboard shortcuts, as its menus show it.
struct AppShortcutRef {
    std::string name{};
    std::string shortcut{};  // as displayed, such as a key combination
    std::optional<std::string> menuPath{};
    std::optional<std::string> category{};
    std::optional<std::string> notes{};

    bool operator==(const AppShortcutRef&) const = default;
};

// A ready-made set of shortcuts for one application, with a reference list of that
// application's own shortcuts and the instructions AI features get about it.
struct BridgePack {
    BridgePackManifest manifest{};
    DataStore dataStore{};
    std::string aiSystemPrompt{};
    std::vector<AppShortcutRef> appKeyboardShortcuts{};

    bool operator==(const BridgePack&) const = default;
};

// The pack file's JSON: the document under "dataStore" in its own form (dates as seconds since
// 2001), optional members left out when absent.
nlohmann::json bridgePackToJson(const BridgePack& pack);
// Reads a pack. "manifest" (with all its text members and "tags"), "dataStore" and
// "aiSystemPrompt" are required; "appKeyboardShortcuts" may be missing. A missing or mistyped
// member throws DocumentDecodingError naming it; unknown keys are ignored.
BridgePack bridgePackFromJson(const nlohmann::json& json);

}  // namespace orvex
