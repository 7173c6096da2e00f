#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "model/AnyCodable.h"
#include "model/EntityID.h"
#include "model/References.h"

namespace orvex {

enum class PaletteItemKind : int32_t { action = 0, shortcut = 1 };

// The screen corner a palette's offsets count from.
enum class PaletteOrigin : int32_t { topLeft = 0, topRight = 1, bottomRight = 2, bottomLeft = 3 };

// One button of a palette; it runs an action or a shortcut.
struct PaletteItem {
    PaletteItemKind kind = PaletteItemKind::shortcut;
    bool isShown = true;
    EntityID targetID = 0;
    Parameters params{};

    bool operator==(const PaletteItem&) const = default;
};

// A floating window of buttons, shown while its contexts are active (when `showOnActivate`)
// or toggled by its launchers.
struct Palette {
    EntityID id = 0;
    std::string name{};
    bool showOnActivate = false;
    PaletteOrigin locationOrigin = PaletteOrigin::topLeft;
    // Offsets from the origin corner as "x, y" points.
    std::optional<std::string> location{};
    int64_t itemsInWidth = 1;  // columns
    int64_t itemsImageSize = 32;
    int64_t itemsFontSize = 12;
    std::vector<PaletteItem> items{};
    std::vector<ContextReference> contexts{};
    std::vector<LauncherReference> launchers{};
    // Whether the title is drawn outside the window, and how opaque the window is (0 to 1).
    bool titleOutside = false;
    double outsideTransparency = 1.0;
    std::string editorRect{};

    bool operator==(const Palette&) const = default;
};

}  // namespace orvex
