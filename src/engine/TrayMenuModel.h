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

// Hands out the identifiers of the document's menu entries: the same entry (the same item of the
// same menu, reached the same way) keeps its identifier from one menu to the next, and an
// identifier once given never goes to another entry, so that a choice made in a menu shown before
// an edit runs what the user saw or nothing.
class TrayEntryIDs {
  public:
    int32_t idFor(const std::string& key);

  private:
    std::map<std::string, int32_t> ids_;
    int32_t next_ = 100;
};

// The tray as the document and the engine's state make it: the engine's state and its start or
// stop command, the main menu's items, every other menu as a submenu under its name (in document
// order), the last failed run, and "Open log" and "Edit shortcuts". Menu items run their shortcut
// or action; an item opening another menu shows that menu's items as a submenu. Hidden items,
// and items whose target is gone, are left out.
//
// The fixed entries keep their identifiers whatever the document holds; the document's entries
// take theirs from `ids`.
TrayMenu buildTrayMenu(const DataStore& document, const TrayEngineState& state, TrayEntryIDs& ids);

}  // namespace orvex
