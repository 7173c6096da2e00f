/*
 * Checks the translation between AT-SPI's role and action names and the AX names used by the rest
 * of the program. Names outside the tables get the prefix "AT-SPI:", and for actions that prefix
 * is taken off again on the way back, so an unknown action survives the round trip.
 */
#include <gtest/gtest.h>

#include "platform/linux/atspi/AtspiNames.h"

namespace orvex {
namespace {

// The multi-line flag turns "text" into a text area but leaves a password field secure. An empty
// role is treated as an unknown one and gives the bare prefix.
TEST(AtspiNamesTest, RolesMapThroughOneTableAndUnknownOnesPassThrough) {
    const struct {
        const char* atspi;
        bool multiLine;
        const char* expected;
    } cases[] = {
        {"push button", false, "AXButton"},
        {"text", false, "AXTextField"},
        {"text", true, "AXTextArea"},
        {"password text", false, "AXSecureTextField"},
        {"password text", true, "AXSecureTextField"},
        {"label", false, "AXStaticText"},
        {"menu item", false, "AXMenuItem"},
        {"check menu item", false, "AXMenuItem"},
        {"menu bar", false, "AXMenuBar"},
        {"frame", false, "AXWindow"},
        {"application", false, "AXApplication"},
        {"layered pane", false, "AT-SPI:layered pane"},
        {"", false, "AT-SPI:"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(axRoleForAtspiRole(c.atspi, c.multiLine), c.expected) << c.atspi;
    }
}

TEST(AtspiNamesTest, ActionsMapBothWaysAndUnknownOnesStandForThemselves) {
    EXPECT_EQ(axActionForAtspiAction("click"), "AXPress");
    EXPECT_EQ(axActionForAtspiAction("activate"), "AXPress");
    EXPECT_EQ(axActionForAtspiAction("showmenu"), "AXShowMenu");
    EXPECT_EQ(axActionForAtspiAction("zoom"), "AT-SPI:zoom");

    // Several AT-SPI actions share one AX action, so the way back gives a list of candidates, in
    // the order to try them.
    const std::vector<std::string> press = atspiActionsForAxAction("AXPress");
    ASSERT_FALSE(press.empty());
    EXPECT_EQ(press.front(), "click");  // GTK's name is tried first
    EXPECT_NE(std::find(press.begin(), press.end(), "activate"), press.end());
    EXPECT_EQ(atspiActionsForAxAction("AT-SPI:zoom"), std::vector<std::string>{"zoom"});
    // Without the prefix, an unknown AX name has no AT-SPI counterpart, and the list is empty.
    EXPECT_TRUE(atspiActionsForAxAction("AXNoSuchAction").empty());
    // Every action the table names maps back to an AT-SPI action that carries it.
    for (const char* ax : {"AXPress", "AXShowMenu", "AXIncrement", "AXDecrement", "AXRaise"}) {
        for (const std::string& atspi : atspiActionsForAxAction(ax)) {
            EXPECT_EQ(axActionForAtspiAction(atspi), ax);
        }
    }
}

}  // namespace
}  // namespace orvex
