#include <gtest/gtest.h>

#include "coach/observation/GlobalUIObservation.h"

namespace orvex {
namespace {

TEST(GlobalUIObservationTest, HumanizesAccessibilityNames) {
    const std::vector<std::pair<std::string, std::string>> cases{
        {"AXMenuItem", "Menu Item"},           {"AXButton", "Button"},
        {"AXTextField", "Text Field"},         {"AXURLField", "URLField"},
        {"AXTabGroup", "Tab Group"},           {"Menu", "Menu"},
        {"AXSearchFieldX", "Search Field X"},  {"", ""},
        {"AT-SPI:date editor", "Date Editor"}, {"AT-SPI:terminal", "Terminal"},
    };
    for (const auto& [raw, readable] : cases) {
        EXPECT_EQ(humanizeAXName(raw), readable) << raw;
    }
}

TEST(GlobalUIObservationTest, ElementWithOnlyARoleIsShownByItsRole) {
    GlobalUIObservation observation;
    observation.source = GlobalUIObservation::Source::focusedElement;
    observation.appName = "Files";
    observation.role = "AXCheckBox";
    observation.title = "";
    observation.help = "";
    EXPECT_EQ(observation.displayTitle(), "Check Box");
    EXPECT_EQ(observation.shortSummary(), "Focused control is Check Box in Files.");
    EXPECT_EQ(observation.detailLines(), std::vector<std::string>{"Role: Check Box"});
    EXPECT_EQ(observation.verbalNarrationText(),
              "Focused control is Check Box in Files. It looks like a check box.");
    EXPECT_EQ(observation.verbalElementFingerprint(), "Files||AXCheckBox|||||||");
}

TEST(GlobalUIObservationTest, DisplayTitleTakesTheFirstNonEmptyText) {
    GlobalUIObservation observation;
    observation.appName = "Files";
    observation.role = "AXButton";
    observation.help = "Saves the file";
    EXPECT_EQ(observation.displayTitle(), "Saves the file");
    observation.value = "42";
    EXPECT_EQ(observation.displayTitle(), "42");
    observation.elementDescription = "Save button";
    EXPECT_EQ(observation.displayTitle(), "Save button");
    observation.title = "Save";
    EXPECT_EQ(observation.displayTitle(), "Save");
    EXPECT_EQ(observation.shortSummary(), "Pointer is over Save in Files.");
}

TEST(GlobalUIObservationTest, DetailLinesAndNarrationOfARichElement) {
    GlobalUIObservation observation;
    observation.appName = "Files";
    observation.bundleIdentifier = "org.gnome.Nautilus.desktop";
    observation.role = "AXTextField";
    observation.subrole = "AXSearchField";
    observation.title = "Search";
    observation.value = "report";
    observation.windowTitle = "Home";
    observation.help = "Find files by name";
    observation.path = {"Files", "Window Home", "Text Field Search"};
    EXPECT_EQ(observation.detailLines(),
              (std::vector<std::string>{"Role: Text Field", "Subrole: Search Field", "Window: Home",
                                        "Value: report", "Help: Find files by name",
                                        "Path: Files > Window Home > Text Field Search"}));
    EXPECT_EQ(observation.verbalNarrationText(),
              "Pointer is over Search in Files. It looks like a text field. Find files by name");
    EXPECT_EQ(observation.verbalElementFingerprint(),
              "Files|org.gnome.Nautilus.desktop|AXTextField|AXSearchField|Search||report||Home|"
              "Files>Window Home>Text Field Search");
}

}  // namespace
}  // namespace orvex
