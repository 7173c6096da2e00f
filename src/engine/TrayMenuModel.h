#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "model/DataStore.h"
#include "platform/StatusIcon.h"

namespace orvex {

// What the tray knows of the engine besides the document.
struct TrayEngineState {
    bool isRunning = false;
    // Why hotkeys cannot fire while the engine runs (no keyboard session, no permission).
    std::optional<std::string> trouble{};
    // The shortcut that failed last, and why.
    std::optional<std::string> lastFailedShortcut{};
    std::optional<std::string> lastFailureReason{};
};

// What choosing a tray menu entry does.
struct TrayCommand {
    enum class Kind { runShortcut, runAction, startEngine, stopEngine, openLog, editShortcuts };
    Kind kind = Kind::runShortcut;
    // The shortcut or action to run.
    EntityID target = 0;

    bool operator==(const TrayCommand&) const = default;
};

// The tray's icon and menu, and the command behind each entry that does something.
struct TrayMenu {
    StatusIconContent content;
    std::map<int32_t, TrayCommand> commands;
};

// The tray as the document and the engine's state make it: the engine's state and its start or
// stop command, the main menu's items, every other menu as a submenu under its name (in document
// order), the last failed run, and "Open log" and "Edit shortcuts". Menu items run their shortcut
// or action; an item opening another menu shows that menu's items as a submenu. Hidden items,
// and items whose target is gone, are left out.
//
// The fixed entries keep their identifiers whatever the document holds, so that a choice made in
// a menu shown before an edit never lands on another command.
TrayMenu buildTrayMenu(const DataStore& document, const TrayEngineState& state);

}  // namespace orvex
