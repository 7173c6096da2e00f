/*
 * Checks that comparing two snapshots of the running applications gives the events that lead from
 * the first to the second. Each row compares the whole list, so the order counts as well:
 * launched, deactivated, activated, terminated.
 */
#include <gtest/gtest.h>

#include "platform/linux/x11/ApplicationChanges.h"

namespace orvex::x11 {
namespace {

using Kind = ApplicationChange::Kind;

// The name follows from the pid, so two calls with one pid differ at most in isActive.
RunningApplication app(int32_t pid, bool active = false) {
    RunningApplication application;
    application.pid = pid;
    application.name = "app" + std::to_string(pid);
    application.isActive = active;
    return application;
}

// An application that leaves the front is expected with isActive already cleared, even when it
// quits: app(2, true) gives a deactivated and a terminated event that both carry app(2). A
// launched one carries its state in the later snapshot.
TEST(ApplicationChangesTest, ChangesComeInTheOrderADesktopGivesThem) {
    const struct {
        const char* name;
        std::vector<RunningApplication> before;
        std::vector<RunningApplication> after;
        std::vector<ApplicationChange> expected;
    } cases[] = {
        {"nothing changed", {app(1, true), app(2)}, {app(1, true), app(2)}, {}},
        {"a launch that takes the front",
         {app(1, true)},
         {app(1), app(2, true)},
         {{Kind::launched, app(2, true)},
          {Kind::deactivated, app(1)},
          {Kind::activated, app(2, true)}}},
        {"the front application quits",
         {app(1), app(2, true)},
         {app(1, true)},
         {{Kind::deactivated, app(2)},
          {Kind::activated, app(1, true)},
          {Kind::terminated, app(2)}}},
        {"the desktop itself takes the focus",
         {app(1, true)},
         {app(1)},
         {{Kind::deactivated, app(1)}}},
        {"an application in the back quits and another starts behind",
         {app(1, true), app(2)},
         {app(1, true), app(3)},
         {{Kind::launched, app(3)}, {Kind::terminated, app(2)}}},
        {"a first application comes",
         {},
         {app(4, true)},
         {{Kind::launched, app(4, true)}, {Kind::activated, app(4, true)}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(applicationChanges(c.before, c.after), c.expected);
    }
}

}  // namespace
}  // namespace orvex::x11
