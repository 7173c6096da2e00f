#include "mcp/server/tools/WaitTool.h"
#include "mcp/tools/InterfaceToolTest.h"

namespace orvex::mcp {
namespace {

using nlohmann::json;

class WaitToolTest : public testing::InterfaceToolTest {
  protected:
    int sleeps = 0;
    std::optional<WindowId> dialog;

    // The dialog opens after `opensAfter` pauses and closes after `closesAfter`.
    void scriptDialog(int opensAfter, int closesAfter) {
        onSleep = [this, opensAfter, closesAfter] {
            ++sleeps;
            if (sleeps == opensAfter) {
                dialog = desktop->addWindow({editor, "Export finished", makeRect(0, 0, 200, 100)});
            }
            if (sleeps == closesAfter && dialog) {
                desktop->removeWindow(*dialog);
            }
        };
    }
};

TEST_F(WaitToolTest, WaitsForAWindowToAppearAndToGo) {
    scriptDialog(3, 6);
    const MonotonicTime start = clock.now();
    const json appeared =
        jsonOf("wait_until", {{"window_title", "EXPORT"}, {"poll_interval_s", 0.25}});
    EXPECT_EQ(appeared["polls"], 4);
    EXPECT_EQ(appeared["window"]["title"], "Export finished");
    EXPECT_EQ(appeared["elapsed_s"], 0.75);
    EXPECT_EQ(clock.now() - start, std::chrono::milliseconds(750));

    const json gone = jsonOf("wait_until", {{"window_title", "export"}, {"negate", true}});
    EXPECT_EQ(gone["polls"], 4);
    EXPECT_EQ(gone["negate"], true);
    EXPECT_FALSE(gone.contains("window"));
}

TEST_F(WaitToolTest, WaitsForAnElementInTheNamedApplication) {
    onSleep = [this] {
        if (++sleeps == 2) {
            desktop->addElement(*desktop->windowElement(draft),
                                {.role = "AXButton", .title = "Done", .actions = {"AXPress"}});
        }
    };
    const json found = jsonOf(
        "wait_until", {{"role", "AXButton"}, {"title", "done"}, {"app_name", "Text Editor"}});
    EXPECT_EQ(found["element"]["title"], "Done");
    EXPECT_EQ(found["polls"], 3);
}

TEST_F(WaitToolTest, TimesOutOnTheClockWithThePollCount) {
    struct Case {
        json arguments;
        std::string expected;
        Duration waited;
    };
    const std::vector<Case> cases = {
        {{{"window_title", "Never"}},
         "TIMEOUT: Timed out after 10s (21 polls) waiting for window titled ~'Never'",
         std::chrono::seconds(10)},
        {{{"window_title", "Never"}, {"timeout_s", 1.2}, {"poll_interval_s", 0.5}},
         "TIMEOUT: Timed out after 1.2s (4 polls) waiting for window titled ~'Never'",
         std::chrono::milliseconds(1200)},
        // At most two minutes, however long is asked for.
        {{{"role", "AXButton"}, {"timeout_s", 900}, {"poll_interval_s", 60}},
         "TIMEOUT: Timed out after 120s (3 polls) waiting for element role=AXButton to disappear",
         std::chrono::seconds(120)},
        {{{"window_title", "Draft"}, {"role", "AXButton"}},
         "INVALID_ARGS: Provide exactly one condition: window_title (window appears), or "
         "role/title/value (element appears). Set negate=true to wait for disappearance.",
         Duration::zero()},
        {json::object(),
         "INVALID_ARGS: Provide exactly one condition: window_title (window appears), or "
         "role/title/value (element appears). Set negate=true to wait for disappearance.",
         Duration::zero()},
    };
    for (Case each : cases) {
        if (each.arguments.contains("role") && !each.arguments.contains("window_title")) {
            each.arguments["negate"] = true;
        }
        const MonotonicTime start = clock.now();
        EXPECT_EQ(outcome("wait_until", each.arguments), each.expected) << each.arguments.dump();
        EXPECT_EQ(clock.now() - start, each.waited) << each.arguments.dump();
    }
}

}  // namespace
}  // namespace orvex::mcp
