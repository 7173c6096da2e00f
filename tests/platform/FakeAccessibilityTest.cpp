/*
 * Checks the simulated desktop's accessibility interface, which the tests read and drive through
 * `ax` while they arrange and inspect the same desktop directly. What is done on one side shows on
 * the other: a window moved through an attribute has a new frame at the window server, and an
 * application that quits takes its elements and windows with it. Changes made through `ax` are
 * also written to the desktop's journal.
 */
#include "FakeDesktopFixture.h"

namespace orvex::fake {
namespace {

using ::testing::ElementsAre;

// An editor with one window holding a Save button, and a menu bar.
class FakeAccessibilityTest : public FakeDesktopFixture {
  protected:
    // These members build the scene as they are initialised, each from the identifiers before it,
    // so their order matters. The Save button is also added before the text field.
    int32_t pid = desktop->launchApplication({"Editor", "com.example.editor", "/apps/Editor"});
    WindowId windowId = desktop->addWindow({pid, "Draft", makeRect(100, 100, 400, 300)});
    ElementId windowElement = *desktop->windowElement(windowId);
    ElementId save = desktop->addElement(windowElement, {.role = "AXButton",
                                                         .title = "Save",
                                                         .frame = makeRect(120, 350, 80, 30),
                                                         .actions = {"AXPress"}});
    ElementId field = desktop->addElement(
        windowElement,
        {.role = "AXTextField", .value = "hello", .frame = makeRect(120, 120, 300, 24)});
    ElementId menuBar =
        desktop->addElement(*desktop->applicationElement(pid), {.role = "AXMenuBar"});
    Accessibility& ax = *platform.accessibility;
};

TEST_F(FakeAccessibilityTest, TreeIsReadFromTheApplicationDownWithFocusAndMenuBar) {
    desktop->setFocusedElement(field);
    const ElementId root = *ax.applicationElement(pid);

    EXPECT_EQ(ax.element(root).role, "AXApplication");
    // The window comes before the menu bar, in the order in which they were added.
    EXPECT_THAT(ax.children(root), ElementsAre(windowElement, menuBar));
    EXPECT_EQ(ax.element(windowElement).childCount, 2u);
    EXPECT_EQ(ax.element(save).title, "Save");
    EXPECT_EQ(ax.parent(save), windowElement);
    EXPECT_EQ(ax.window(save), windowElement);
    EXPECT_EQ(ax.focusedElement(), field);
    EXPECT_TRUE(ax.element(field).focused);
    EXPECT_EQ(ax.menuBar(pid), menuBar);
}

TEST_F(FakeAccessibilityTest, ElementAtPointIsTheDeepestUnderItInTheFrontWindow) {
    struct Case {
        Point point;
        std::optional<ElementId> expected;
    };
    // Save covers x 120 to 200 and y 350 to 380, so (130, 360) finds it. (300, 200) lies in the
    // window but below the text field, which ends at y 144, so the window itself answers. (50, 50)
    // is outside the window.
    for (const Case& c :
         {Case{{130, 360}, save}, Case{{300, 200}, windowElement}, Case{{50, 50}, std::nullopt}}) {
        EXPECT_EQ(ax.elementAtPoint(c.point), c.expected) << describe(c.point);
    }
}

TEST_F(FakeAccessibilityTest, ActionsAndValuesAreRecordedAndUnsupportedActionsFail) {
    ax.performAction(save, "AXPress");
    ax.setValue(field, "bye");
    // Only the origin moves, from (100, 100) to (0, 30); the size of 400 by 300 stays.
    ax.setAttribute(windowElement, "AXPosition", {{"x", 0}, {"y", 30}});

    try {
        // The field was added without any actions, so even the common AXPress is refused.
        ax.performAction(field, "AXPress");
        FAIL() << "a text field cannot be pressed";
    } catch (const AccessibilityError& error) {
        EXPECT_EQ(error.numericCode(), -25206);
    }
    EXPECT_EQ(desktop->elementState(field)->value, "bye");
    EXPECT_EQ(platform.windowServer->window(windowId)->frame, makeRect(0, 30, 400, 300));
    // Three lines for four calls: the refused press is not recorded.
    EXPECT_THAT(
        desktop->journalLines(),
        ElementsAre(::testing::StartsWith("element-action"), ::testing::EndsWith("AXValue=\"bye\""),
                    ::testing::EndsWith("AXPosition={\"x\":0,\"y\":30}")));
}

TEST_F(FakeAccessibilityTest, EveryReadFailsOnceTrustIsRevokedAndStaleElementsAreInvalid) {
    // Asking for trust does not grant it here; only setPermission changes the answer.
    desktop->setPermission(Permission::accessibility, false);
    EXPECT_FALSE(ax.isTrusted());
    EXPECT_FALSE(ax.promptForTrust());
    try {
        ax.element(save);
        FAIL() << "reads need trust";
    } catch (const AccessibilityError& error) {
        EXPECT_EQ(error.code(), AccessibilityErrorCode::apiDisabled);
    }

    // Trust has to be back before the next read, or apiDisabled would be reported instead of the
    // error for a stale element.
    desktop->setPermission(Permission::accessibility, true);
    desktop->quitApplication(pid);
    try {
        ax.element(save);
        FAIL() << "the application is gone";
    } catch (const AccessibilityError& error) {
        EXPECT_EQ(error.code(), AccessibilityErrorCode::invalidElement);
    }
    // A process that has quit gives an empty result here, while reading one of its old elements
    // throws.
    EXPECT_FALSE(ax.applicationElement(pid));
    EXPECT_TRUE(platform.windowServer->windows(false).empty());
}

}  // namespace
}  // namespace orvex::fake
