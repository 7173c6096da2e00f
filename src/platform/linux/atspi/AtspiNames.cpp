#include "platform/linux/atspi/AtspiNames.h"

#include <algorithm>
#include <array>
#include <utility>

namespace orvex {
namespace {

using Pair = std::pair<std::string_view, std::string_view>;

// AT-SPI role -> the role names of this system. Several AT-SPI roles share one name where the
// difference does not change what a user or an agent can do with the element.
constexpr std::array kRoles{
    Pair{"application", "AXApplication"},
    Pair{"frame", "AXWindow"},
    Pair{"window", "AXWindow"},
    Pair{"dialog", "AXWindow"},
    Pair{"alert", "AXWindow"},
    Pair{"file chooser", "AXWindow"},
    Pair{"push button", "AXButton"},
    Pair{"push button menu", "AXMenuButton"},
    Pair{"toggle button", "AXCheckBox"},
    Pair{"check box", "AXCheckBox"},
    Pair{"radio button", "AXRadioButton"},
    Pair{"combo box", "AXComboBox"},
    Pair{"text", "AXTextField"},
    Pair{"entry", "AXTextField"},
    Pair{"password text", "AXSecureTextField"},
    Pair{"spin button", "AXIncrementor"},
    Pair{"slider", "AXSlider"},
    Pair{"scroll bar", "AXScrollBar"},
    Pair{"scroll pane", "AXScrollArea"},
    Pair{"label", "AXStaticText"},
    Pair{"static", "AXStaticText"},
    Pair{"caption", "AXStaticText"},
    Pair{"paragraph", "AXStaticText"},
    Pair{"heading", "AXHeading"},
    Pair{"link", "AXLink"},
    Pair{"image", "AXImage"},
    Pair{"icon", "AXImage"},
    Pair{"menu bar", "AXMenuBar"},
    Pair{"menu", "AXMenu"},
    Pair{"popup menu", "AXMenu"},
    Pair{"menu item", "AXMenuItem"},
    Pair{"check menu item", "AXMenuItem"},
    Pair{"radio menu item", "AXMenuItem"},
    Pair{"tearoff menu item", "AXMenuItem"},
    Pair{"tool bar", "AXToolbar"},
    Pair{"status bar", "AXGroup"},
    Pair{"panel", "AXGroup"},
    Pair{"filler", "AXGroup"},
    Pair{"grouping", "AXGroup"},
    Pair{"section", "AXGroup"},
    Pair{"form", "AXGroup"},
    Pair{"viewport", "AXGroup"},
    Pair{"page tab list", "AXTabGroup"},
    Pair{"page tab", "AXRadioButton"},
    Pair{"progress bar", "AXProgressIndicator"},
    Pair{"level bar", "AXLevelIndicator"},
    Pair{"separator", "AXSplitter"},
    Pair{"split pane", "AXSplitGroup"},
    Pair{"table", "AXTable"},
    Pair{"tree table", "AXOutline"},
    Pair{"tree", "AXOutline"},
    Pair{"list", "AXList"},
    Pair{"list box", "AXList"},
    Pair{"list item", "AXCell"},
    Pair{"table cell", "AXCell"},
    Pair{"table row", "AXRow"},
    Pair{"tree item", "AXRow"},
    Pair{"column header", "AXColumn"},
    Pair{"table column header", "AXColumn"},
    Pair{"document web", "AXWebArea"},
    Pair{"document frame", "AXWebArea"},
    Pair{"tool tip", "AXHelpTag"},
    Pair{"color chooser", "AXColorWell"},
    Pair{"date editor", "AXDateField"},
};

// AT-SPI action -> action name. GTK calls a button's press "click" and a menu item's "click" or
// "activate"; toolkits built on other libraries say "press" or "jump" for the same thing.
constexpr std::array kActions{
    Pair{"click", "AXPress"},         Pair{"press", "AXPress"},
    Pair{"activate", "AXPress"},      Pair{"jump", "AXPress"},
    Pair{"toggle", "AXPress"},        Pair{"showmenu", "AXShowMenu"},
    Pair{"popup", "AXShowMenu"},      Pair{"menu", "AXShowMenu"},
    Pair{"increment", "AXIncrement"}, Pair{"decrement", "AXDecrement"},
    Pair{"raise", "AXRaise"},         Pair{"cancel", "AXCancel"},
    Pair{"confirm", "AXConfirm"},     Pair{"expand or contract", "AXPress"},
};

constexpr std::string_view kPassThrough = "AT-SPI:";

}  // namespace

std::string axRoleForAtspiRole(std::string_view atspiRole, bool multiLine) {
    if (multiLine && (atspiRole == "text" || atspiRole == "entry")) {
        return "AXTextArea";
    }
    const auto found = std::find_if(kRoles.begin(), kRoles.end(),
                                    [&](const Pair& pair) { return pair.first == atspiRole; });
    return found != kRoles.end() ? std::string(found->second)
                                 : std::string(kPassThrough) + std::string(atspiRole);
}

std::string axActionForAtspiAction(std::string_view atspiAction) {
    const auto found = std::find_if(kActions.begin(), kActions.end(),
                                    [&](const Pair& pair) { return pair.first == atspiAction; });
    return found != kActions.end() ? std::string(found->second)
                                   : std::string(kPassThrough) + std::string(atspiAction);
}

std::vector<std::string> atspiActionsForAxAction(std::string_view axAction) {
    if (axAction.starts_with(kPassThrough)) {
        return {std::string(axAction.substr(kPassThrough.size()))};
    }
    std::vector<std::string> names;
    for (const auto& [atspi, ax] : kActions) {
        if (ax == axAction) {
            names.emplace_back(atspi);
        }
    }
    return names;
}

}  // namespace orvex
