#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace orvex {

// One entry of a status icon's menu: a command, a line of text (disabled), a separator, or a
// submenu of further entries. Identifiers are positive and unique within one menu; 0 is the menu
// itself.
struct StatusMenuEntry {
    int32_t id = 0;
    std::string label{};
    bool enabled = true;
    bool isSeparator = false;
    std::vector<StatusMenuEntry> children{};

    bool operator==(const StatusMenuEntry&) const = default;
};

// How much the icon asks for the user's eye: shown as usual, or calling for attention (the
// desktop may draw it differently or show it when it hides quiet icons).
enum class StatusIconUrgency { normal, attention };

// Everything a status icon shows at one time.
struct StatusIconContent {
    std::string title{};
    std::string toolTip{};
    // A name of the desktop's icon theme.
    std::string iconName{};
    StatusIconUrgency urgency = StatusIconUrgency::normal;
    std::vector<StatusMenuEntry> menu{};

    bool operator==(const StatusIconContent&) const = default;
};

// An icon in the desktop's tray (its notification area) with a menu.
//
// Threads: show() may be called from the main loop; onEntryChosen is called on the main loop.
class StatusIcon {
  public:
    virtual ~StatusIcon() = default;

    // Replaces what the icon shows; a desktop showing the menu reads it again.
    virtual void show(StatusIconContent content) = 0;

    // The user chose the menu entry with this identifier. Set before the icon is shown.
    std::function<void(int32_t entryID)> onEntryChosen;
};

}  // namespace orvex
