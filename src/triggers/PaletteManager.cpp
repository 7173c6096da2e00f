/*
 * Drives palette windows from two separate sources, context changes and launchers, and turns
 * button clicks into run requests. contextsDidChange passes changes of activity to showPalette and
 * releasePalette, which count holds, while togglePalettes shows or hides directly and records a
 * showing in shownByLauncher. Both paths present through presentPalette, which lays out the
 * buttons, places the window and shows it. Records in panels_ survive hiding, so a palette reuses
 * its panel until its record is dropped. Buttons carry the palette's identifier as tag plus an
 * item identifier, and paletteButtonClicked looks both up in the current document.
 */
#include "triggers/PaletteManager.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <optional>
#include <string_view>
#include <utility>

namespace orvex {

namespace {

// Grid spacing in points: between cells, around the grid, and the strip left free at the top of
// the content for the title.
constexpr double cellSpacing = 6;
constexpr double gridMargin = 8;
constexpr double titleStrip = 22;
// Lower bound for a cell's side, which is otherwise the image size plus imagePadding: an image
// size of 32 gives 40, while 10 gives 18 and is raised to 24.
constexpr double minimumCell = 24;
constexpr double imagePadding = 8;

// The result points into the characters of `text`, so it must not outlive them. Text made only of
// blanks gives an empty view.
std::string_view trimmed(std::string_view text) {
    constexpr std::string_view blanks = " \t\n\r\f\v";
    const size_t first = text.find_first_not_of(blanks);
    if (first == std::string_view::npos) {
        return {};
    }
    const size_t last = text.find_last_not_of(blanks);
    return text.substr(first, last - first + 1);
}

// The whole piece as a finite decimal number; an infinite or undefined offset would put the
// window nowhere, so those count as no number.
std::optional<double> number(std::string_view piece) {
    // std::from_chars accepts a leading minus but no plus, so one plus is removed here. A plus
    // followed by another sign stays in place and makes the parse fail, so "+5" reads as 5 and
    // "+-5" as no number.
    if (piece.size() > 1 && piece.front() == '+' && piece[1] != '-' && piece[1] != '+') {
        piece.remove_prefix(1);
    }
    double value = 0;
    const char* end = piece.data() + piece.size();
    const auto [stop, error] = std::from_chars(piece.data(), end, value);
    // Checking `stop` against the end rejects trailing text such as "12px", and isfinite rejects
    // "inf" and "nan", which from_chars itself accepts.
    if (error != std::errc{} || stop != end || !std::isfinite(value)) {
        return std::nullopt;
    }
    return value;
}

// The "x, y" offsets of a location: pieces between commas, empty ones dropped, blanks trimmed.
Point offsets(const std::optional<std::string>& location) {
    Point result{PaletteManager::defaultOffset, PaletteManager::defaultOffset};
    if (!location) {
        return result;
    }
    std::vector<std::string_view> pieces;
    std::string_view rest = *location;
    while (!rest.empty()) {
        const size_t comma = rest.find(',');
        const std::string_view piece = rest.substr(0, comma);
        // Emptiness is tested before trimming, so "10,,20" gives 10 and 20, but a piece of blanks
        // keeps its position: " ,20" leaves x at the default and sets y to 20.
        if (!piece.empty()) {
            pieces.push_back(trimmed(piece));
        }
        if (comma == std::string_view::npos) {
            break;
        }
        rest.remove_prefix(comma + 1);
    }
    // Each axis falls back on its own: "100" gives x 100 and y 32, and "abc,5" gives x 32 and y 5.
    if (!pieces.empty()) {
        result.x = number(pieces[0]).value_or(PaletteManager::defaultOffset);
    }
    if (pieces.size() > 1) {
        result.y = number(pieces[1]).value_or(PaletteManager::defaultOffset);
    }
    return result;
}

std::string buttonTitle(const PaletteItem& item, const DataStore* document) {
    if (!document) {
        return "?";
    }
    // A missing action and one with an empty name both read "Action". For a shortcut only a
    // missing one gets the fallback text; an existing one shows its name as stored.
    if (item.kind == PaletteItemKind::action) {
        const Action* action = document->action(item.targetID);
        return action && !action->name.empty() ? action->name : "Action";
    }
    const Shortcut* shortcut = document->shortcut(item.targetID);
    return shortcut ? shortcut->name : "Shortcut";
}

}  // namespace

PaletteManager::PaletteManager(std::shared_ptr<PanelHost> panelHost)
    : panelHost_(std::move(panelHost)) {
    // The host reports clicks on every panel of the process; only this manager's windows carry
    // palette buttons.
    clickSubscription_ =
        panelHost_->onButtonClicked.subscribe([this](const PanelButtonClick& click) {
            if (ownsPanel(click.panel)) {
                paletteButtonClicked(click);
            }
        });
}

// The click handler captures `this`, so the subscription is cancelled before any window is closed.
PaletteManager::~PaletteManager() {
    clickSubscription_.cancel();
    for (const auto& [id, state] : panels_) {
        panelHost_->close(state.panel);
    }
}

// Document operations.

void PaletteManager::removePalettes(const std::vector<Palette>& palettes) {
    std::set<EntityID> kept;
    for (const Palette& palette : palettes) {
        kept.insert(palette.id);
    }
    for (auto it = panels_.begin(); it != panels_.end();) {
        if (kept.contains(it->first)) {
            ++it;
            continue;
        }
        dropWindow(it->second);
        it = panels_.erase(it);
    }
    // A palette can have an entry here without ever having had a window, so this map needs its own
    // pass. Dropping the entry makes a palette that returns under the same identifier start as
    // inactive.
    std::erase_if(lastContextActive_,
                  [&](const auto& entry) { return !kept.contains(entry.first); });
}

void PaletteManager::contextsDidChange(const std::vector<Palette>& palettes,
                                       const std::set<EntityID>& activeContextIDs) {
    for (const Palette& palette : palettes) {
        const bool active = isActive(palette, activeContextIDs);
        // A palette seen for the first time gets false here, so one whose contexts are already
        // active counts as newly activated. The state is updated before the skip below, so it is
        // also tracked for palettes that are not shown on activation.
        bool& last = lastContextActive_[palette.id];
        const bool wasActive = std::exchange(last, active);
        if (!palette.showOnActivate || displayableItems(palette).empty()) {
            continue;
        }
        // Only a change of state reaches the hold count. Repeated calls with the same active
        // contexts therefore neither add holds nor bring back a window that a launcher has hidden.
        if (active && !wasActive) {
            showPalette(palette);
        } else if (!active && wasActive) {
            releasePalette(palette.id);
        }
    }
}

void PaletteManager::togglePalettes(EntityID launcherID, const std::vector<Palette>& palettes,
                                    const std::set<EntityID>& activeContextIDs) {
    for (const Palette& palette : palettes) {
        const bool listsLauncher = std::any_of(
            palette.launchers.begin(), palette.launchers.end(),
            [&](const LauncherReference& ref) { return ref.id == launcherID && ref.isEnabled; });
        if (!listsLauncher || !isActive(palette, activeContextIDs)) {
            continue;
        }
        auto found = panels_.find(palette.id);
        if (found != panels_.end() && panelHost_->isVisible(found->second.panel)) {
            // A launcher hides the window at once, whatever activations hold it.
            panelHost_->hide(found->second.panel);
            found->second.shownByLauncher = false;
            continue;
        }
        presentPalette(palette);
        // The lookup is repeated because presentPalette adds the record for a palette that had no
        // window, and adds none when the palette has no displayable items.
        found = panels_.find(palette.id);
        if (found != panels_.end()) {
            found->second.shownByLauncher = true;
        }
    }
}

void PaletteManager::hideAllPalettes() {
    for (const auto& [id, state] : panels_) {
        panelHost_->hide(state.panel);
    }
    for (const auto& [id, state] : panels_) {
        panelHost_->close(state.panel);
    }
    panels_.clear();
    // Forgetting the context state as well lets the next contextsDidChange treat active palettes
    // as newly activated and show them again.
    lastContextActive_.clear();
}

void PaletteManager::paletteButtonClicked(const PanelButtonClick& click) {
    // Holding the shared pointer keeps the palette and its items alive through the callback below,
    // even if the callback makes the engine replace its document.
    const std::shared_ptr<const DataStore> store = document();
    if (!store) {
        return;
    }
    // The range is checked before the cast, so a tag too large for EntityID cannot be narrowed
    // into the identifier of some other palette.
    if (click.tag < 0 || click.tag > std::numeric_limits<EntityID>::max()) {
        return;
    }
    const Palette* palette = store->palette(static_cast<EntityID>(click.tag));
    if (!palette) {
        return;
    }
    // Hidden items are searched too, so a button laid out before its item was hidden still runs.
    // The search ends at the first match, so one click runs at most one target.
    for (const PaletteItem& item : palette->items) {
        if (itemIdentifier(item) != click.identifier) {
            continue;
        }
        if (item.kind == PaletteItemKind::action) {
            if (onRunAction) {
                onRunAction(item.targetID);
            }
        } else if (onRunShortcut) {
            onRunShortcut(item.targetID);
        }
        return;
    }
}

// Holds on the window.

void PaletteManager::showPalette(const Palette& palette) {
    // The record and its window must exist before presentPalette runs, which then reuses this
    // panel and leaves the count untouched.
    auto [found, inserted] = panels_.try_emplace(palette.id);
    if (inserted) {
        found->second.panel = createWindow(palette);
    }
    const int64_t count = ++found->second.activationCount;
    // Later holds only raise the count; they do not lay the window out again.
    if (count == 1) {
        presentPalette(palette);
    }
}

void PaletteManager::releasePalette(EntityID paletteID) {
    auto found = panels_.find(paletteID);
    if (found == panels_.end()) {
        return;
    }
    PanelState& state = found->second;
    // The unclamped count decides about hiding while the stored one stops at 0. From 2 holds the
    // count becomes 1 and the window stays; from 1 or 0 it is hidden, unless a launcher showed it.
    const int64_t count = state.activationCount - 1;
    state.activationCount = std::max<int64_t>(count, 0);
    if (count < 1 && !state.shownByLauncher) {
        panelHost_->hide(state.panel);
    }
}

void PaletteManager::presentPalette(const Palette& palette) {
    if (displayableItems(palette).empty()) {
        return;
    }
    auto found = panels_.find(palette.id);
    const PanelId panel = found != panels_.end() ? found->second.panel : createWindow(palette);
    const std::shared_ptr<const DataStore> store = document();
    const PanelContent content = layout(palette, store.get());
    panelHost_->setContent(panel, content);
    // The size is read after the content is set, so that placement uses the frame the host reports
    // for the panel. The content size serves when the host reports no frame.
    const Size size = panelHost_->frame(panel).value_or(Rect{{}, content.size}).size;
    panelHost_->setFrame(panel, placement(palette, size, panelHost_->screens()));
    if (found == panels_.end()) {
        panels_.emplace(palette.id, PanelState{panel});
    }
    panelHost_->show(panel);
}

PanelId PaletteManager::createWindow(const Palette& palette) {
    return panelHost_->createPanel(windowOptions(palette));
}

void PaletteManager::dropWindow(const PanelState& state) {
    panelHost_->hide(state.panel);
    panelHost_->close(state.panel);
}

bool PaletteManager::ownsPanel(PanelId panel) const {
    return std::any_of(panels_.begin(), panels_.end(),
                       [panel](const auto& entry) { return entry.second.panel == panel; });
}

std::shared_ptr<const DataStore> PaletteManager::document() const {
    return readDocument ? readDocument() : nullptr;
}

// The pure parts.

bool PaletteManager::isActive(const Palette& palette, const std::set<EntityID>& activeContextIDs) {
    if (palette.contexts.empty()) {
        return true;
    }
    // A list holding only disabled references makes the palette inactive, unlike an empty list,
    // which makes it active everywhere.
    return std::any_of(palette.contexts.begin(), palette.contexts.end(),
                       [&](const ContextReference& ref) {
                           return ref.isEnabled && activeContextIDs.contains(ref.id);
                       });
}

std::vector<PaletteItem> PaletteManager::displayableItems(const Palette& palette) {
    std::vector<PaletteItem> items;
    std::copy_if(palette.items.begin(), palette.items.end(), std::back_inserter(items),
                 [](const PaletteItem& item) { return item.isShown; });
    return items;
}

// The prefix keeps an action and a shortcut with the same number apart. layout writes this text
// into the buttons and paletteButtonClicked compares against it, so both must keep using this
// function.
std::string PaletteManager::itemIdentifier(const PaletteItem& item) {
    return (item.kind == PaletteItemKind::action ? "a-" : "s-") + description(item.targetID);
}

PanelOptions PaletteManager::windowOptions(const Palette& palette) {
    PanelOptions options;
    options.title = palette.name;
    // This frame lasts only until presentPalette sets the computed one, which happens before the
    // window is shown.
    options.frame = makeRect(0, 0, 200, 120);
    options.level = PanelLevel::floating;
    options.hasTitleBar = true;
    options.hasCloseButton = true;
    options.nonActivating = true;
    options.hidesWhenApplicationDeactivates = false;
    options.visibleOnAllSpaces = true;
    return options;
}

PanelContent PaletteManager::layout(const Palette& palette, const DataStore* document) {
    const std::vector<PaletteItem> items = displayableItems(palette);
    // At least one column, so a stored width of zero or less cannot cause a division by zero
    // below.
    const int64_t columns = std::max<int64_t>(palette.itemsInWidth, 1);
    const auto count = static_cast<int64_t>(items.size());
    // Rounds up, so 7 items in 3 columns take 3 rows, and no items still take one. Testing the
    // remainder avoids adding to `columns`, a sum that could overflow for a huge stored width.
    const int64_t rows = std::max<int64_t>(count / columns + (count % columns != 0 ? 1 : 0), 1);
    // Computed in floating point so that no stored size, however large, can overflow.
    const double cell =
        std::max(static_cast<double>(palette.itemsImageSize) + imagePadding, minimumCell);
    // The width covers all columns even when fewer items exist. With 3 columns, 3 rows and a cell
    // of 40, the width is 12 + 120 + 16 = 148 and the height 12 + 120 + 16 + 22 = 170.
    const double width = static_cast<double>(columns - 1) * cellSpacing +
                         static_cast<double>(columns) * cell + 2 * gridMargin;
    const double height = static_cast<double>(rows - 1) * cellSpacing +
                          static_cast<double>(rows) * cell + 2 * gridMargin + titleStrip;

    PanelContent content;
    content.size = {width, height};
    const Rect bounds = makeRect(0, 0, width, height);
    for (int64_t index = 0; index < count; ++index) {
        const PaletteItem& item = items[static_cast<size_t>(index)];
        // Items fill the grid row by row. In that 148 by 170 grid, index 4 falls in row 1, column
        // 1: x is 46 + 8 = 54, and the upward y is 170 - 8 - 80 - 6 - 22 = 54, which mirrors to 76
        // from the top.
        const auto row = static_cast<double>(index / columns);
        const auto column = static_cast<double>(index % columns);
        // The grid is measured from the bottom edge of the content, y growing upward, and then
        // mirrored into the panel's top-down space.
        const Rect upward = makeRect(
            (cell + cellSpacing) * column + gridMargin,
            height - gridMargin - cell * (row + 1) - cellSpacing * row - titleStrip, cell, cell);
        PanelButton button;
        button.identifier = itemIdentifier(item);
        button.title = buttonTitle(item, document);
        button.toolTip = button.title;
        button.frame = flipVertically(upward, bounds);
        // The click handler reads this tag back to find the palette, so it must stay the palette's
        // identifier.
        button.tag = palette.id;
        button.fontSize = static_cast<double>(palette.itemsFontSize);
        content.buttons.push_back(std::move(button));
    }
    return content;
}

Rect PaletteManager::placement(const Palette& palette, Size size,
                               const std::vector<ScreenInfo>& screens) {
    Rect screen = fallbackScreen;
    Rect visible = fallbackScreen;
    if (!screens.empty()) {
        auto main = std::find_if(screens.begin(), screens.end(),
                                 [](const ScreenInfo& info) { return info.isMain; });
        const ScreenInfo& chosen = main != screens.end() ? *main : screens.front();
        screen = chosen.frame;
        visible = chosen.visibleFrame;
    }
    // The offsets count from a corner with y growing upward, so the window is placed in the
    // screen's bottom-up space and mirrored back into the global top-down one.
    const Rect upward = flipVertically(visible, screen);
    // With a screen 800 high whose visible part starts 25 from the top and reaches the bottom,
    // upward.maxY() is 775. A window 170 high in a top corner with offset 32 gets y 573, which
    // mirrors to 57, or 25 + 32.
    const Point offset = offsets(palette.location);
    const double w = size.width;
    const double h = size.height;
    Point origin;
    switch (palette.locationOrigin) {
        case PaletteOrigin::topRight:
            // Offsets point inward from the chosen corner, so right corners subtract the width and
            // x offset, and top corners the height and y offset. Larger values move the window
            // further into the screen.
            origin = {upward.maxX() - w - offset.x, upward.maxY() - h - offset.y};
            break;
        case PaletteOrigin::bottomRight:
            origin = {upward.maxX() - w - offset.x, upward.minY() + offset.y};
            break;
        case PaletteOrigin::bottomLeft:
            origin = {upward.minX() + offset.x, upward.minY() + offset.y};
            break;
        case PaletteOrigin::topLeft:
        default:
            // A stored corner this version does not know is read as the model's default corner.
            origin = {upward.minX() + offset.x, upward.maxY() - h - offset.y};
            break;
    }
    return flipVertically(Rect{origin, size}, screen);
}

}  // namespace orvex
