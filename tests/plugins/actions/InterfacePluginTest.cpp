/*
 * Presses elements and menu items in a simulated accessibility tree, chosen by role, title and
 * value or by a menu path. SetUp builds the tree and keeps the ids of the elements that tests
 * expect to be pressed; pressed() turns such an id into the journal line to compare with. Failing
 * cases check the wording of the message and that no element was acted on.
 */
#include <gmock/gmock.h>

#include "plugins/actions/DesktopPluginTest.h"
#include "plugins/actions/InterfacePlugin.h"
#include "plugins/actions/MenuPlugin.h"

namespace orvex {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// An application with a window holding two buttons and a checkbox, and a menu bar whose "File"
// menu holds "Export" with its own "PDF" item, the way menus nest in accessibility trees.
class InterfacePluginTest : public DesktopPluginTest {
  protected:
    InterfacePlugin interface;
    MenuPlugin menu;
    int32_t app = 0;
    ElementId save = 0, cancel = 0, wrap = 0, pdf = 0;

    void SetUp() override {
        app = desktop->launchApplication({.name = "Writer"});
        // Cases that name no application are answered from Writer, as their messages show; this
        // second one is there to be named, and has neither a window nor a menu bar.
        desktop->launchApplication({.name = "Other"}, false);
        const WindowId window = desktop->addWindow({.ownerPid = app, .title = "Draft"});
        const ElementId content = *desktop->windowElement(window);
        const ElementId group = desktop->addElement(content, {.role = "AXGroup"});
        // Cancel has to be added before Save: a search for the role alone matches both buttons,
        // and the test expects the first.
        cancel = desktop->addElement(
            group, {.role = "AXButton", .title = "Cancel", .actions = {"AXPress"}});
        save = desktop->addElement(group,
                                   {.role = "AXButton", .title = "Save", .actions = {"AXPress"}});
        wrap = desktop->addElement(
            content, {.role = "AXCheckBox", .title = "Wrap", .value = "1", .actions = {"AXPress"}});
        // The menu bar hangs from the application's element, not from the window's, so it lies
        // outside the content that holds the buttons.
        const ElementId bar =
            desktop->addElement(*desktop->applicationElement(app), {.role = "AXMenuBar"});
        const ElementId file = desktop->addElement(bar, {.role = "AXMenuBarItem", .title = "File"});
        // An untitled AXMenu sits between an item and its children. Menu paths don't mention this
        // layer, so the plug-in has to step through it to get from "File" to "Export".
        const ElementId fileMenu = desktop->addElement(file, {.role = "AXMenu"});
        desktop->addElement(fileMenu,
                            {.role = "AXMenuItem", .title = "Open", .actions = {"AXPress"}});
        const ElementId exportItem =
            desktop->addElement(fileMenu, {.role = "AXMenuItem", .title = "Export"});
        const ElementId exportMenu = desktop->addElement(exportItem, {.role = "AXMenu"});
        pdf = desktop->addElement(exportMenu,
                                  {.role = "AXMenuItem", .title = "PDF", .actions = {"AXPress"}});
        // Work queued by the setup runs first and the journal is cleared after it, so that tests
        // see just the lines they cause.
        driver.runUntilIdle();
        desktop->journal().clear();
    }

    std::string pressed(ElementId element) {
        return "element-action " + std::to_string(element) + " AXPress";
    }
};

TEST_F(InterfacePluginTest, PressesTheElementThatMatchesEveryGivenTrait) {
    // Letter case is ignored and the role may lack its "AX": "save" finds "Save", and "button"
    // finds AXButton. When several elements fit, the first in the tree is pressed, here Cancel.
    const std::pair<Parameters, ElementId> cases[] = {
        {{{"role", "AXButton"}, {"title", "save"}}, save},
        {{{"role", "button"}}, cancel},
        {{{"role", "checkBox"}, {"value", "1"}}, wrap},
        {{{"title", "Wrap"}, {"application", "writer"}}, wrap},
    };
    for (const auto& [params, element] : cases) {
        desktop->journal().clear();
        EXPECT_EQ(run(interface, params), PluginResult::done());
        EXPECT_THAT(journal({"element-action"}), ElementsAre(pressed(element)));
    }
}

TEST_F(InterfacePluginTest, SaysWhatItLookedForWhenNothingMatches) {
    // The message repeats the traits that were given and the application searched. Save exists in
    // Writer, but naming Other confines the search to that application; a name that is not running
    // gets a message of its own.
    const std::pair<Parameters, std::string> cases[] = {
        {{}, "The parameter \"role\", \"title\" or \"value\" must say which element to press"},
        {{{"role", "AXButton"}, {"title", "Print"}},
         "No element with role \"AXButton\", title \"Print\" in Writer"},
        {{{"title", "Save"}, {"application", "Other"}}, "No element with title \"Save\" in Other"},
        {{{"title", "Save"}, {"application", "Gone"}}, "No application named \"Gone\" is running"},
    };
    for (const auto& [params, message] : cases) {
        EXPECT_EQ(run(interface, params), PluginResult::failure(message));
    }
    EXPECT_THAT(journal({"element-action"}), IsEmpty());
}

TEST_F(InterfacePluginTest, WithoutTheAccessibilityPermissionNothingIsPressed) {
    // Save is present and would otherwise be pressed, so the failure comes from the withdrawn
    // permission. Its wording is left open here.
    desktop->setPermission(fake::Permission::accessibility, false);
    const PluginResult result = run(interface, {{"title", "Save"}});
    EXPECT_TRUE(result.is<PluginResult::Failure>());
    EXPECT_THAT(journal({"element-action"}), IsEmpty());
}

TEST_F(InterfacePluginTest, MenuItemsAreChosenByTheirPathThroughNestedMenus) {
    // A path is a list of titles or one text split at ">", with the spaces around the titles
    // dropped and letter case ignored. Both forms must lead to one single press, on the last item.
    const Parameters cases[] = {
        {{"path", AnyCodable::Array{"File", "Export", "PDF"}}},
        {{"path", "file > export > pdf"}, {"application", "Writer"}},
    };
    for (const Parameters& params : cases) {
        desktop->journal().clear();
        EXPECT_EQ(run(menu, params), PluginResult::done());
        EXPECT_THAT(journal({"element-action"}), ElementsAre(pressed(pdf)));
    }
}

TEST_F(InterfacePluginTest, AMenuPathThatLeadsNowhereSaysHowFarItGot) {
    // "File >  > PDF" splits into three titles with a blank one in the middle, which is refused
    // before any search. "File > Import > PDF" is reported only as far as "File > Import", the
    // first step not found. A number in the list is not turned into text.
    const std::pair<Parameters, std::string> cases[] = {
        {{}, "The parameter \"path\" is missing"},
        {{{"path", "File >  > PDF"}}, "The parameter \"path\" has an empty title"},
        {{{"path", AnyCodable::Array{"File", 3}}},
         "The parameter \"path\" must be a list of texts"},
        {{{"path", "File > Import > PDF"}}, "No menu item File > Import in Writer"},
        {{{"path", "File"}, {"application", "Other"}}, "Other has no menu bar"},
    };
    for (const auto& [params, message] : cases) {
        EXPECT_EQ(run(menu, params), PluginResult::failure(message));
    }
    EXPECT_THAT(journal({"element-action"}), IsEmpty());
}

}  // namespace
}  // namespace orvex
