/*
 * Drives the mouse tools of the tool server against a simulated desktop and compares the answer
 * text with the exact input events that reach the desktop's journal. The fixture opens a window
 * whose origin is (100, 200), which gives window-relative clicks a known offset. Table rows run
 * through one shared helper that looks at the journal lines added since the row began, so rows can
 * share a desktop without seeing each other's events. Waits are checked apart from events, through
 * the list of recorded sleeps.
 */
#include "mcp/tools/DesktopToolServerTest.h"

namespace orvex::mcp {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;

class MouseToolTest : public testing::DesktopToolServerTest {
  protected:
    WindowId window = 0;

    void SetUp() override {
        const int32_t pid = desktop->launchApplication({"Editor", "org.example.Editor", {}});
        window = desktop->addWindow({pid, "Notes", makeRect(100, 200, 300, 150)});
    }

    struct Case {
        std::string tool;
        json arguments;
        std::string outcome;
        std::vector<std::string> events;
    };
    void check(const std::vector<Case>& cases) {
        for (const Case& test : cases) {
            // The journal length has to be taken before the call, since the fixture's setup and
            // earlier rows have already written lines. A row with an empty event list thus asserts
            // that a refused call posted nothing.
            const size_t first = desktop->journalLines().size();
            EXPECT_EQ(outcome(test.tool, test.arguments), test.outcome)
                << test.tool << " " << test.arguments;
            EXPECT_EQ(journalFrom(first), test.events) << test.tool << " " << test.arguments;
        }
    }
};

TEST_F(MouseToolTest, ClicksMoveThenPressEachClickWithItsClickState) {
    // The window-relative point (5, 6) becomes (100 + 5, 200 + 6) = (105, 206). The same row shows
    // that a click_count of 0 still clicks once and that the button name "middle" ends as a left
    // click. A coordinate sent as the string "1" is treated like a missing one.
    check({
        {"click",
         {{"x", 10}, {"y", 20}},
         "(success) Clicked at (10, 20)",
         {"post-mouse moved (10, 20)", "post-mouse buttonDown left (10, 20) click=1",
          "post-mouse buttonUp left (10, 20) click=1"}},
        {"click",
         {{"x", 1.5}, {"y", 2}, {"button", "right"}, {"click_count", 2}},
         "(success) Double right-clicked at (1.5, 2)",
         {"post-mouse moved (1.5, 2)", "post-mouse buttonDown right (1.5, 2) click=1",
          "post-mouse buttonUp right (1.5, 2) click=1",
          "post-mouse buttonDown right (1.5, 2) click=2",
          "post-mouse buttonUp right (1.5, 2) click=2"}},
        {"click",
         {{"x", 5}, {"y", 6}, {"window_id", window}, {"click_count", 0}, {"button", "middle"}},
         "(success) Clicked at (105, 206)",
         {"post-mouse moved (105, 206)", "post-mouse buttonDown left (105, 206) click=1",
          "post-mouse buttonUp left (105, 206) click=1"}},
        {"click",
         {{"x", 1}, {"y", 1}, {"window_id", 999}},
         "WINDOW_NOT_FOUND: Window 999 not found",
         {}},
        {"click",
         {{"x", 1}},
         "INVALID_ARGS: Required parameters: x, y (screen coordinates, or window-relative with "
         "window_id)",
         {}},
        {"click",
         {{"x", "1"}, {"y", 1}},
         "INVALID_ARGS: Required parameters: x, y (screen coordinates, or window-relative with "
         "window_id)",
         {}},
    });
}

TEST_F(MouseToolTest, ClickWaitsAfterTheMoveAndBetweenClicks) {
    ASSERT_FALSE(MCPToolResult::isError(call("click", {{"x", 1}, {"y", 1}, {"click_count", 3}})));
    // One 50 ms wait follows the move, then 20 ms falls in each gap between clicks. Three clicks
    // have two gaps, so nothing is slept after the last.
    EXPECT_EQ(sleeps, (std::vector<Duration>{50ms, 20ms, 20ms}));
}

TEST_F(MouseToolTest, MoveScrollAndTheirMissingArguments) {
    // A scroll is preceded by a move when x and y are given; delta_x may be left out and counts as
    // 0, while delta_y is required. The huge click_count does not fit in 32 bits: a limit checked
    // after narrowing would see -727379968 and let it through.
    check({
        {"mouse_move",
         {{"x", 3}, {"y", 4.25}},
         "(success) Mouse moved to (3, 4.25)",
         {"post-mouse moved (3, 4.25)"}},
        {"mouse_move", {{"y", 4}}, "INVALID_ARGS: Required parameters: x, y", {}},
        {"mouse_scroll",
         {{"delta_y", -3}},
         "(success) Scrolled (dy: -3, dx: 0)",
         {"post-scroll dy=-3 dx=0"}},
        {"mouse_scroll",
         {{"delta_y", 2}, {"delta_x", 1}, {"x", 50}, {"y", 60}},
         "(success) Scrolled (dy: 2, dx: 1)",
         {"post-mouse moved (50, 60)", "post-scroll dy=2 dx=1"}},
        {"mouse_scroll", {{"delta_x", 2}}, "INVALID_ARGS: Required parameter: delta_y", {}},
        // Amounts that would hold the actuation queue for hours are refused before any event.
        {"mouse_scroll",
         {{"delta_y", -2147483648LL}},
         "INVALID_ARGS: delta_y and delta_x must lie within ±10000",
         {}},
        {"click",
         {{"x", 1}, {"y", 1}, {"click_count", 1000000000000LL}},
         "INVALID_ARGS: click_count must be at most 100",
         {}},
    });
}

TEST_F(MouseToolTest, DragPassesThroughTwentyOneInterpolatedPoints) {
    const size_t first = desktop->journalLines().size();
    EXPECT_EQ(outcome("mouse_drag", {{"from_x", 0}, {"from_y", 0}, {"to_x", 100}, {"to_y", 0}}),
              "(success) Dragged from (0, 0) to (100, 0)");
    std::vector<std::string> expected = {"post-mouse moved (0, 0)",
                                         "post-mouse buttonDown left (0, 0) click=1"};
    // Steps of 5 from 0 to 100 give 21 points with both ends included, so the first drag event
    // repeats the position of the press.
    for (int x = 0; x <= 100; x += 5) {
        expected.push_back("post-mouse dragged left (" + std::to_string(x) + ", 0) click=1");
    }
    expected.push_back("post-mouse buttonUp left (100, 0) click=1");
    EXPECT_EQ(journalFrom(first), expected);
    // The 21 points have 20 gaps of 10 ms between them, after a single 50 ms wait.
    std::vector<Duration> pauses{50ms};
    pauses.insert(pauses.end(), 20, 10ms);
    EXPECT_EQ(sleeps, pauses);
    EXPECT_EQ(outcome("mouse_drag", {{"from_x", 0}, {"from_y", 0}, {"to_x", 100}}),
              "INVALID_ARGS: Required parameters: from_x, from_y, to_x, to_y");
}

}  // namespace
}  // namespace orvex::mcp
