#include "engine/TrayMenuModel.h"

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace orvex {

namespace {

// The fixed entries; the document's entries take theirs from TrayEntryIDs, from 100 on.
constexpr int32_t kStateEntry = 1;
constexpr int32_t kStartStopEntry = 2;
constexpr int32_t kLastFailureEntry = 3;
constexpr int32_t kOpenLogEntry = 4;
constexpr int32_t kEditShortcutsEntry = 5;
constexpr int32_t kFirstSeparator = 10;

// Menus that open each other are shown this deep at most; a menu is never shown inside itself.
constexpr size_t kMaxMenuDepth = 8;
// Menus that open other menus several times over would multiply at every level; the tray shows
// at most this many of the document's entries, the first ones in menu order.
constexpr size_t kMaxDocumentEntries = 2000;

// Builds the entries of menus. Each entry's key is the path of menus that leads to it and what
// it shows there, counted among its like in its menu ("/m2/s5#0": the first item running
// shortcut 5 in menu 2).
class MenuBuilder {
  public:
    MenuBuilder(const DataStore& document, TrayEntryIDs& ids) : document_(document), ids_(ids) {}

    std::vector<StatusMenuEntry> entries(const OXMenu& menu) {
        std::vector<StatusMenuEntry> entries;
        if (open_.size() >= kMaxMenuDepth || !open_.insert(menu.id).second) {
            return entries;
        }
        const std::string outer = path_;
        const std::map<std::string, int> outerSeen = std::exchange(seen_, {});
        path_ += "/m" + std::to_string(menu.id);
        for (const MenuItem& item : menu.items) {
            if (item.isShown) {
                add(item, entries);
            }
        }
        path_ = outer;
        seen_ = outerSeen;
        open_.erase(menu.id);
        return entries;
    }

    StatusMenuEntry submenu(const OXMenu& menu) {
        StatusMenuEntry entry{.id = idFor("m" + std::to_string(menu.id)), .label = menu.name};
        entry.children = entries(menu);
        // An empty submenu would show as a command that does nothing.
        entry.enabled = !entry.children.empty();
        return entry;
    }

    std::map<int32_t, TrayCommand> commands;

  private:
    void add(const MenuItem& item, std::vector<StatusMenuEntry>& entries) {
        if (made_ >= kMaxDocumentEntries) {
            return;
        }
        switch (item.kind) {
            case MenuItemKind::shortcut:
                if (const Shortcut* shortcut = document_.shortcut(item.targetID)) {
                    command(shortcut->name, {TrayCommand::Kind::runShortcut, shortcut->id},
                            "s" + std::to_string(shortcut->id), entries);
                }
                return;
            case MenuItemKind::action:
                if (const Action* action = document_.action(item.targetID)) {
                    command(action->name.empty() ? "Action" : action->name,
                            {TrayCommand::Kind::runAction, action->id},
                            "a" + std::to_string(action->id), entries);
                }
                return;
            case MenuItemKind::submenu:
                if (const OXMenu* menu = document_.menu(item.targetID);
                    menu && !open_.contains(menu->id)) {
                    entries.push_back(submenu(*menu));
                }
                return;
            case MenuItemKind::separator:
                entries.push_back({.id = idFor("-"), .isSeparator = true});
                if (!item.separatorLabel.empty()) {
                    entries.push_back({.id = idFor("-" + item.separatorLabel),
                                       .label = item.separatorLabel,
                                       .enabled = false});
                }
                return;
        }
    }

    void command(const std::string& label, TrayCommand what, const std::string& key,
                 std::vector<StatusMenuEntry>& entries) {
        const int32_t id = idFor(key);
        entries.push_back({.id = id, .label = label});
        commands[id] = what;
    }

    int32_t idFor(const std::string& shown) {
        ++made_;
        const int occurrence = seen_[shown]++;
        return ids_.idFor(path_ + "/" + shown + "#" + std::to_string(occurrence));
    }

    const DataStore& document_;
    TrayEntryIDs& ids_;
    std::set<EntityID> open_;
    size_t made_ = 0;
    std::string path_;
    // How often each kind of entry has been shown in the menu being built.
    std::map<std::string, int> seen_;
};

// Menus show one line each: a long or many-lined reason is cut to its start, which says "…".
constexpr size_t kMaxReasonLength = 100;

std::string oneLine(const std::string& text) {
    size_t end = std::min(text.find('\n'), kMaxReasonLength);
    if (end >= text.size()) {
        return text;
    }
    // Never inside a UTF-8 character.
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) {
        --end;
    }
    return text.substr(0, end) + "…";
}

std::string stateText(const TrayEngineState& state) {
    if (!state.isRunning) {
        return "Engine stopped";
    }
    return state.trouble ? "Engine running, hotkeys off: " + *state.trouble : "Engine running";
}

}  // namespace

int32_t TrayEntryIDs::idFor(const std::string& key) {
    const auto [found, isNew] = ids_.try_emplace(key, next_);
    if (isNew) {
        ++next_;
    }
    return found->second;
}

TrayMenu buildTrayMenu(const DataStore& document, const TrayEngineState& state, TrayEntryIDs& ids) {
    TrayMenu tray;
    StatusIconContent& content = tray.content;
    content.title = "Orvex";
    content.toolTip = stateText(state);
    const bool trouble = state.isRunning && state.trouble;
    content.iconName = !state.isRunning ? "process-stop"
                       : trouble        ? "dialog-warning"
                                        : "system-run";
    content.urgency = trouble ? StatusIconUrgency::attention : StatusIconUrgency::normal;

    std::vector<StatusMenuEntry>& menu = content.menu;
    int32_t separator = kFirstSeparator;
    menu.push_back({.id = kStateEntry, .label = stateText(state), .enabled = false});
    menu.push_back(
        {.id = kStartStopEntry, .label = state.isRunning ? "Stop engine" : "Start engine"});
    tray.commands[kStartStopEntry] = {state.isRunning ? TrayCommand::Kind::stopEngine
                                                      : TrayCommand::Kind::startEngine};

    MenuBuilder builder(document, ids);
    std::vector<StatusMenuEntry> user;
    for (const OXMenu& each : document.menus) {
        if (each.isMainMenu) {
            user = builder.entries(each);
            break;
        }
    }
    for (const OXMenu& each : document.menus) {
        if (!each.isMainMenu) {
            user.push_back(builder.submenu(each));
        }
    }
    if (!user.empty()) {
        menu.push_back({.id = separator++, .isSeparator = true});
        menu.insert(menu.end(), user.begin(), user.end());
    }
    tray.commands.merge(builder.commands);

    menu.push_back({.id = separator++, .isSeparator = true});
    if (state.lastFailedShortcut) {
        menu.push_back({.id = kLastFailureEntry,
                        .label = "Last failure: " + *state.lastFailedShortcut + ": " +
                                 oneLine(state.lastFailureReason.value_or("")),
                        .enabled = false});
    }
    menu.push_back({.id = kOpenLogEntry, .label = "Open log"});
    tray.commands[kOpenLogEntry] = {TrayCommand::Kind::openLog};
    menu.push_back({.id = kEditShortcutsEntry, .label = "Edit shortcuts"});
    tray.commands[kEditShortcutsEntry] = {TrayCommand::Kind::editShortcuts};
    return tray;
}

}  // namespace orvex
