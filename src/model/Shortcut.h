#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "model/EntityID.h"
#include "model/References.h"
#include "model/ShortcutCreatorNote.h"

namespace orvex {

// An ordered list of steps, the launchers that fire it and the contexts in which it is live.
struct Shortcut {
    EntityID id = 0;
    std::string name{};
    bool isActive = true;
    // Image bytes of the shortcut's icon, when it has one.
    std::optional<std::vector<uint8_t>> iconData{};
    std::vector<ActionReference> actions{};
    std::vector<LauncherReference> launchers{};
    std::vector<ContextReference> contexts{};
    std::string editorRect{};
    // Runs of the whole step list: 0 repeats until stopped, below 0 runs nothing.
    int64_t repeatCount = 1;
    float repeatPause = 0;  // seconds between two runs
    ShortcutCreatorNote creatorNote{};

    bool operator==(const Shortcut&) const = default;
};

}  // namespace orvex
