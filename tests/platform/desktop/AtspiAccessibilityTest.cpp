/*
 * Checks the accessibility service against a real application running in a desktop session of the
 * test's own. The fixture brings up the session, then the application, then the service, and waits
 * until the application's root element can be reached. The tests find elements by role and title,
 * act on them through the service and read the application's output to see that the action
 * arrived. The last test uses no fixture and points the service at a bus that does not exist.
 */
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <set>
#include <thread>

#include "platform/linux/atspi/AtspiAccessibility.h"
#include "platform/linux/glib/GlibLoopThread.h"
#include "support/DesktopSession.h"

namespace orvex {
namespace {

using testing::DesktopSession;
using testing::PipedProcess;

// The application registers on the accessibility bus a moment after its window shows, in
// another process; the bound only stops a broken session from hanging the test.
bool eventually(const std::function<bool()>& done) {
    // Up to 500 attempts 20 ms apart make about ten seconds, plus the time the checks take. The
    // condition is tried before the first pause, so one that already holds costs no wait.
    for (int attempt = 0; attempt < 500; ++attempt) {
        if (done()) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

// An origin of (10, 20) with a size of 80 by 30 gives (50, 35).
Point centre(const Rect& rect) {
    return {rect.origin.x + rect.size.width / 2, rect.origin.y + rect.size.height / 2};
}

// libatspi keeps one accessibility bus connection per process, so each test needs a process of
// its own, as ctest runs them.
class AtspiAccessibilityTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (const auto missing = DesktopSession::missingTool(true)) {
            GTEST_SKIP() << *missing;
        }
        session = std::make_unique<DesktopSession>(true);
        app = session->startTestApp();
        accessibility = std::make_shared<AtspiAccessibility>(loopThread);
        // A failed assertion in SetUp keeps the test body from running, so the tests can use *root
        // without checking it.
        ASSERT_TRUE(accessibility->isTrusted());
        ASSERT_TRUE(eventually([&] {
            root = accessibility->applicationElement(app->pid());
            return root.has_value();
        }));
    }

    // The first element of the application with this role and title.
    AccessibilityElement find(const std::string& role, const std::string& title) {
        for (const AccessibilityTreeNode& node :
             accessibilityTree(*accessibility, *root, 30, 200)) {
            if (node.element.role == role && node.element.title == title) {
                return node.element;
            }
        }
        // Records the failure without ending the test, since a function that returns a value
        // cannot use a fatal assertion. The caller goes on with an empty element.
        ADD_FAILURE() << "no " << role << " titled " << title;
        return {};
    }

    // Members are destroyed in reverse order: the service goes before the loop thread it was
    // given, then the application, and the session last, after all that ran in it.
    std::unique_ptr<DesktopSession> session;
    std::unique_ptr<PipedProcess> app;
    std::shared_ptr<GlibLoopThread> loopThread = std::make_shared<GlibLoopThread>();
    std::shared_ptr<AtspiAccessibility> accessibility;
    std::optional<ElementId> root;
};

TEST_F(AtspiAccessibilityTest, TheFocusedElementAndTheElementUnderAPointAreFound) {
    std::optional<ElementId> focused;
    // The root being there does not mean that the focus has been reported yet, so this is waited
    // for separately.
    ASSERT_TRUE(
        eventually([&] { return (focused = accessibility->focusedElement()).has_value(); }));
    const AccessibilityElement field = accessibility->element(*focused);
    EXPECT_EQ(field.role, "AXTextField");
    EXPECT_EQ(field.title, "Name");
    EXPECT_EQ(field.value, "Ada");
    EXPECT_TRUE(field.focused);
    EXPECT_EQ(field.pid, app->pid());
    // The lookup for the whole session and the one for a single process must give the same
    // identifier for the same element.
    EXPECT_EQ(accessibility->focusedElement(app->pid()), focused);

    const AccessibilityElement first = find("AXButton", "First");
    ASSERT_TRUE(first.frame);
    // The frame has to be in the same coordinates that elementAtPoint() takes; the centre keeps
    // the point clear of neighbouring elements.
    EXPECT_EQ(accessibility->elementAtPoint(centre(*first.frame)), first.id);
    const std::optional<ElementId> window = accessibility->window(first.id);
    ASSERT_TRUE(window);
    EXPECT_EQ(accessibility->element(*window).title, "Orvex Test App");
    EXPECT_EQ(accessibility->element(*window).role, "AXWindow");
    const std::optional<ElementId> bar = accessibility->menuBar(app->pid());
    ASSERT_TRUE(bar);
    EXPECT_EQ(accessibility->element(*bar).role, "AXMenuBar");
}

TEST_F(AtspiAccessibilityTest, AButtonPressedThroughAccessibilityReachesTheApplication) {
    // The tree's light reading and the full one agree on what they both carry.
    const AccessibilityElement seen = find("AXButton", "Second");
    const AccessibilityElement second = accessibility->element(seen.id);
    EXPECT_EQ(second.role, seen.role);
    EXPECT_EQ(second.title, seen.title);
    EXPECT_EQ(second.frame, seen.frame);
    EXPECT_EQ(second.enabled, seen.enabled);
    EXPECT_NE(std::find(second.actions.begin(), second.actions.end(), "AXPress"),
              second.actions.end());
    accessibility->performAction(second.id, "AXPress");
    // That performAction() returned does not show that the button reacted; the line printed by the
    // application does.
    EXPECT_TRUE(testing::waitForLine(*app, "clicked Second"));

    try {
        // The element is still valid here, so the error has to be about the action and not about
        // the element.
        accessibility->performAction(second.id, "AXShowMenu");
        ADD_FAILURE() << "a button offers no menu";
    } catch (const AccessibilityError& error) {
        EXPECT_EQ(error.code(), AccessibilityErrorCode::actionUnsupported);
    }

    // Once the application is gone its elements are stale.
    app->sendSignal(SIGKILL);
    // The signal only asks for the end of the process. Without waiting for it, the query below
    // could still reach a living application.
    app->wait();
    try {
        accessibility->element(second.id);
        ADD_FAILURE() << "a gone application's element still answered";
    } catch (const AccessibilityError& error) {
        EXPECT_EQ(error.code(), AccessibilityErrorCode::invalidElement) << error.what();
    }
}

TEST_F(AtspiAccessibilityTest, AMenuItemIsChosenByItsPath) {
    // The item lies in a submenu, and the test opens no menu before looking it up or pressing it.
    const std::optional<ElementId> item =
        menuItemAtPath(*accessibility, app->pid(), {"File", "Open Recent", "Report.txt"});
    ASSERT_TRUE(item);
    EXPECT_EQ(accessibility->element(*item).role, "AXMenuItem");
    accessibility->performAction(*item, "AXPress");
    EXPECT_TRUE(testing::waitForLine(*app, "menu Report.txt"));

    // A step that matches nothing and an empty path both give no element instead of an exception.
    EXPECT_FALSE(menuItemAtPath(*accessibility, app->pid(), {"File", "Nothing Here"}));
    EXPECT_FALSE(menuItemAtPath(*accessibility, app->pid(), {}));
}

TEST_F(AtspiAccessibilityTest, ABudgetOfElementsKeepsTheUpperLevelsWhole) {
    const auto whole = accessibilityTree(*accessibility, *root, 30, 200);
    constexpr size_t kBudget = 8;
    // Without more elements than the budget nothing would be cut and the checks below would prove
    // nothing.
    ASSERT_GT(whole.size(), kBudget);
    const auto cut = accessibilityTree(*accessibility, *root, 30, 200, kBudget);
    ASSERT_EQ(cut.size(), kBudget);
    EXPECT_EQ(cut.front().element.id, *root);
    size_t deepest = 0;
    std::set<ElementId> kept;
    // If the levels held 1, 3 and 10 elements, a budget of 8 would keep 1, 3 and 4 of them. The
    // deepest level reached is then 2, and levels 0 and 1 must be complete; only the last level
    // may be cut short.
    for (const AccessibilityTreeNode& node : cut) {
        deepest = std::max(deepest, node.depth);
        kept.insert(node.element.id);
    }
    // Every level above the last one reached is there in full.
    for (const AccessibilityTreeNode& node : whole) {
        if (node.depth < deepest) {
            EXPECT_TRUE(kept.contains(node.element.id)) << node.element.role;
        }
    }
}

TEST_F(AtspiAccessibilityTest, ThePasswordFieldsValueNeverAppears) {
    const AccessibilityElement password = find("AXSecureTextField", "Password");
    // The value must be absent, not merely empty or masked.
    EXPECT_EQ(password.value, std::nullopt);
    // Nowhere in the whole tree either, whatever attribute might carry it.
    for (const AccessibilityTreeNode& node : accessibilityTree(*accessibility, *root, 30, 200)) {
        const AccessibilityElement& element = node.element;
        for (const auto& text : {element.title, element.value, element.description,
                                 element.roleDescription, element.identifier, element.help}) {
            EXPECT_EQ(text.value_or("").find("s3cret"), std::string::npos);
        }
        for (const auto& [name, value] : element.attributes) {
            // Attribute values are structured, so they are searched in their serialised form,
            // which also covers text nested inside them.
            EXPECT_EQ(value.dump().find("s3cret"), std::string::npos) << name;
        }
    }
}

TEST(AtspiAccessibilityTrustTest, WithoutAnAccessibilityBusNothingIsTrustedAndCallsSayWhy) {
    ::setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/orvex-test-bus", 1);
    // The address is replaced before the service is created, and the problem is reported without
    // one. The setting stays for the rest of the process.
    EXPECT_TRUE(accessibilityBusProblem());
    AtspiAccessibility accessibility(std::make_shared<GlibLoopThread>());
    EXPECT_FALSE(accessibility.isTrusted());
    EXPECT_FALSE(accessibility.promptForTrust());
    try {
        // Calls that need the bus must throw instead of returning nothing, which could be taken
        // for "no element has the focus".
        accessibility.focusedElement();
        ADD_FAILURE() << "an untrusted service answered";
    } catch (const AccessibilityError& error) {
        EXPECT_EQ(error.code(), AccessibilityErrorCode::apiDisabled);
        EXPECT_STRNE(error.what(), "");
    }
}

}  // namespace
}  // namespace orvex
