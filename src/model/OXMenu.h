#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "model/AnyCodable.h"
#include "model/EntityID.h"
#include "model/References.h"

namespace orvex {

enum class MenuItemKind : int32_t { action = 0, shortcut = 1, submenu = 2, separator = 3 };

// One entry of a menu: it runs an action or a shortcut, opens another menu, or separates
// groups (with an optional label).
struct MenuItem {
    MenuItemKind kind = MenuItemKind::shortcut;
    bool isShown = true;
    // The action, shortcut or menu the item points at; unused by separators.
    EntityID targetID = 0;
    std::string separatorLabel{};
    Parameters params{};

    bool operator==(const MenuItem&) const = default;
};

// A menu of shortcuts and actions. One menu of the document is the main menu, the one the
// application shows in the menu bar.
struct OXMenu {
    EntityID id = 0;
    std::string name{};
    // Whether the menu bar shows the name beside the icon, and whether the icon is drawn as a
    // template image that follows the bar's appearance.
    bool showsName = false;
    bool imageIsTemplate = true;
    std::optional<std::vector<uint8_t>> iconData{};
    std::vector<MenuItem> items{};
    std::vector<ContextReference> contexts{};
    std::vector<LauncherReference> launchers{};
    std::string editorRect{};
    bool isMainMenu = false;

    bool operator==(const OXMenu&) const = default;
};

}  // namespace orvex
