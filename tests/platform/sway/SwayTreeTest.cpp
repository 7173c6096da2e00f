/*
 * Checks how sway's JSON replies become windows and screens. parseSwayViews walks the layout tree
 * along its focus lists and returns the windows, most recently focused first, while
 * parseSwayOutputs turns the list of outputs into screens with the main one in front. Both are
 * given plain text, so no running sway is needed.
 */
#include <gtest/gtest.h>

#include "platform/linux/sway/SwayTree.h"

namespace orvex::sway {
namespace {

// Two outputs; on the second, a tiled native window and a floating XWayland one that was focused
// last; a window in the scratchpad; a split container without a process of its own.
constexpr const char* kTree = R"({"id": 1, "type": "root", "focus": [10, 20, 3], "nodes": [
  {"id": 3, "type": "output", "name": "__i3", "nodes": [
    {"id": 4, "type": "workspace", "name": "__i3_scratch", "floating_nodes": [
      {"id": 40, "type": "floating_con", "name": "notes", "pid": 400, "app_id": "notes",
       "rect": {"x": 0, "y": 0, "width": 300, "height": 200}}]}]},
  {"id": 10, "type": "output", "name": "HEADLESS-1", "focus": [11], "nodes": [
    {"id": 11, "type": "workspace", "name": "1", "focus": [14, 12],
     "nodes": [{"id": 12, "type": "con", "name": null, "nodes": [
       {"id": 13, "type": "con", "name": "alpha window", "pid": 100, "app_id": "alpha",
        "visible": true, "rect": {"x": 0, "y": 0, "width": 640, "height": 800}}]}],
     "floating_nodes": [
       {"id": 14, "type": "floating_con", "name": "xterm", "pid": 200, "app_id": null,
        "focused": true, "visible": true,
        "window_properties": {"class": "XTerm", "instance": "xterm", "title": "xterm"},
        "rect": {"x": 10, "y": 20, "width": 300, "height": 200}}]}]},
  {"id": 20, "type": "output", "name": "HEADLESS-2", "nodes": [
    {"id": 21, "type": "workspace", "name": "2", "nodes": [
      {"id": 22, "type": "con", "name": "beta", "pid": 300, "app_id": "beta", "visible": true,
       "rect": {"x": 1280, "y": 0, "width": 800, "height": 600}}]}]}]})";

// The root's focus list puts output 10 first, and workspace 11 lists 14 before 12, so the order is
// 14, then 13 inside container 12, then 22, and the scratchpad's 40 last. Container 12 has no pid
// and yields no window.
TEST(SwayTreeTest, WindowsComeInFocusOrderWithTheirClassesAndWhetherPutAway) {
    const std::vector<SwayView> views = parseSwayViews(kTree);
    ASSERT_EQ(views.size(), 4u);
    EXPECT_EQ(views[0].id, 14);
    // The XWayland window has a null app_id, so its classes come from window_properties, instance
    // before class; a native window has its app_id alone.
    EXPECT_EQ(views[0].classes, (std::vector<std::string>{"xterm", "XTerm"}));
    EXPECT_TRUE(views[0].focused);
    EXPECT_TRUE(views[0].floating);
    EXPECT_EQ(views[0].frame, (Rect{{10, 20}, {300, 200}}));
    EXPECT_EQ(views[1].id, 13);
    EXPECT_EQ(views[1].classes, std::vector<std::string>{"alpha"});
    EXPECT_EQ(views[1].title, "alpha window");
    EXPECT_EQ(views[2].id, 22);
    EXPECT_EQ(views[3].id, 40);
    EXPECT_TRUE(views[3].inScratchpad);
    // Node 40 carries no "visible" key, which reads as not visible.
    EXPECT_FALSE(views[3].visible);
    EXPECT_FALSE(views[1].inScratchpad);
}

// Text that does not parse, a root that is no object, and `nodes` of the wrong type or holding a
// number all give an empty list, not an exception.
TEST(SwayTreeTest, WhatIsNoTreeHasNoWindows) {
    for (const char* payload : {"", "[]", "{\"nodes\": 5}", "not json", "{\"nodes\": [7]}"}) {
        SCOPED_TRACE(payload);
        EXPECT_TRUE(parseSwayViews(payload).empty());
    }
}

TEST(SwayTreeTest, ActiveOutputsAreScreensWithTheFocusedOneMain) {
    const auto screens = parseSwayOutputs(R"([
      {"name": "A", "active": true, "rect": {"x": 0, "y": 0, "width": 1280, "height": 800}},
      {"name": "B", "active": false, "rect": {"x": 0, "y": 0, "width": 640, "height": 480}},
      {"name": "C", "active": true, "focused": true, "scale": 2.0,
       "rect": {"x": 1280, "y": 0, "width": 960, "height": 540}}])");
    // B is inactive and dropped. C comes after A in the reply but is focused, so it moves to the
    // front as the main screen.
    ASSERT_EQ(screens.size(), 2u);
    EXPECT_TRUE(screens[0].isMain);
    EXPECT_EQ(screens[0].frame, (Rect{{1280, 0}, {960, 540}}));
    // The scale is reported beside the frame and not applied to it: the rectangle stays 960 by
    // 540.
    EXPECT_EQ(screens[0].scale, 2.0);
    EXPECT_FALSE(screens[1].isMain);
}

}  // namespace
}  // namespace orvex::sway
