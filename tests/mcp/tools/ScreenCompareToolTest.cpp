/*
 * Checks the comparison of two screen captures: a call in snapshot mode stores a baseline under a
 * label, and a later call without a mode compares a fresh capture with it. Between the calls the
 * tests change the simulated desktop by adding or resizing a window or withdrawing a permission,
 * then check the figures, the cropped image or the error text. A comparison needs a label that is
 * still stored and a capture of the same size. The server keeps eight baselines and drops the
 * least recently used one for a ninth label.
 */
#include "base/Base64.h"
#include "mcp/tools/DesktopToolServerTest.h"
#include "platform/ImageDecoding.h"

namespace orvex::mcp {
namespace {

using nlohmann::json;
using testing::failureOf;
using testing::resultJson;

// The area holds 200 * 100 = 20000 pixels, the base for the percentages below.
const json kRegion = {{"x", 0}, {"y", 0}, {"width", 200}, {"height", 100}};

class ScreenCompareToolTest : public testing::DesktopToolServerTest {
  protected:
    int32_t pid = 0;

    void SetUp() override {
        pid = desktop->launchApplication({"Editor", "org.example.Editor", {}});
    }

    json snapshot(const std::string& label, json arguments = {{"region", kRegion}}) {
        // Mode and label are written last, so they win over the same keys in the given arguments.
        // The arguments come by value, which leaves the caller's object unchanged.
        arguments["mode"] = "snapshot";
        arguments["label"] = label;
        return call("compare_screenshots", arguments);
    }
};

TEST_F(ScreenCompareToolTest, DiffReportsTheChangedRectangleAndACropOfIt) {
    EXPECT_EQ(failureOf(snapshot("form")),
              "(success) Snapshot 'form' stored (200x100). Perform your action, then call "
              "compare_screenshots with mode='diff' and the same label/capture args.");
    // The window has to appear after the snapshot to count as a change. It covers 20 * 10 = 200 of
    // 20000 pixels, which is the 1.0 percent expected below.
    desktop->addWindow({pid, "Badge", makeRect(50, 40, 20, 10), 0, 0x0000FFFF});

    const json result = call("compare_screenshots", {{"label", "form"}, {"region", kRegion}});
    ASSERT_FALSE(MCPToolResult::isError(result)) << result;
    EXPECT_EQ(resultJson(result), json::parse(R"({
        "size": {"width": 200, "height": 100}, "changed_pixels": 200, "percent_changed": 1.0,
        "tolerance": 8, "changed_region": {"x": 50, "y": 40, "width": 20, "height": 10}})"));
    // The figures come first and the picture of the changed rectangle second. Turning the crop
    // off, as done further down, leaves the figures alone.
    ASSERT_EQ(result["content"].size(), 2u);
    const json& crop = result["content"][1];
    EXPECT_EQ(crop["type"], "image");
    EXPECT_EQ(crop["mimeType"], "image/jpeg");
    const std::string data = Base64::decode(crop["data"].get<std::string>());
    const CapturedImage image =
        orvex::testing::decodeJPEG(std::vector<uint8_t>(data.begin(), data.end()));
    EXPECT_EQ(image.width, 20);
    EXPECT_EQ(image.height, 10);
    // JPEG is lossy, so the blue is sampled at the middle of the crop and may differ by up to 24
    // levels.
    EXPECT_TRUE(orvex::testing::closeColour(image.pixel(10, 5), 0x0000FFFF, 24));

    const json withoutCrop =
        call("compare_screenshots",
             {{"label", "form"}, {"region", kRegion}, {"include_changed_crop", false}});
    EXPECT_EQ(withoutCrop["content"].size(), 1u);
}

TEST_F(ScreenCompareToolTest, IdenticalCapturesAndChangesWithinTheToleranceReportNothing) {
    ASSERT_FALSE(MCPToolResult::isError(snapshot("same")));
    const json same = call("compare_screenshots", {{"label", "same"}, {"region", kRegion}});
    // Nothing changed, so the answer has neither a rectangle nor a crop, although a crop was not
    // declined.
    EXPECT_EQ(resultJson(same)["changed_pixels"], 0);
    EXPECT_FALSE(resultJson(same).contains("changed_region"));
    EXPECT_EQ(same["content"].size(), 1u);

    // A square barely lighter than the desktop's 0x1E1E1E: 5 levels in red and green.
    desktop->addWindow({pid, "Faint", makeRect(0, 0, 10, 10), 0, 0x23231EFF});
    // Each row holds the tolerance sent, the pixels expected to change and the tolerance reported
    // back. Leaving it out gives 8. A difference of 5 is hidden at tolerance 5 and counts at 4, so
    // a pixel changes when it differs by more than the tolerance; the square then yields 10 * 10 =
    // 100. Values out of range are clamped: -3 becomes 0 and 900 becomes 255. The third row still
    // finds the square after two comparisons, so comparing does not replace the baseline.
    for (const auto& [tolerance, changed, reported] : std::vector<std::tuple<json, int, int>>{
             {nullptr, 0, 8}, {5, 0, 5}, {4, 100, 4}, {-3, 100, 0}, {900, 0, 255}}) {
        json arguments = {{"label", "same"}, {"region", kRegion}};
        if (!tolerance.is_null()) {
            arguments["tolerance"] = tolerance;
        }
        const json diff = resultJson(call("compare_screenshots", arguments));
        EXPECT_EQ(diff["changed_pixels"], changed) << arguments;
        EXPECT_EQ(diff["tolerance"], reported) << arguments;
        EXPECT_EQ(diff.contains("changed_region"), changed > 0) << arguments;
    }
}

TEST_F(ScreenCompareToolTest, ANinthLabelEvictsTheLeastRecentlyUsedOne) {
    // Eight labels, l0 to l7, fill the store exactly, so none of these answers may mention an
    // eviction.
    for (int index = 0; index < 8; ++index) {
        ASSERT_EQ(failureOf(snapshot("l" + std::to_string(index))).find("evicted"),
                  std::string::npos);
    }
    // Comparing against l0 uses it, so l1 is now the least recently used.
    ASSERT_FALSE(MCPToolResult::isError(
        call("compare_screenshots", {{"label", "l0"}, {"region", kRegion}})));
    EXPECT_TRUE(MCPToolResult::firstText(snapshot("l8"))
                    .ends_with(" (Baseline 'l1' evicted — max 8 baselines are kept.)"));
    EXPECT_EQ(failureOf(call("compare_screenshots", {{"label", "l1"}, {"region", kRegion}})),
              "TOOL_FAILED: No snapshot stored under label 'l1'. Call mode='snapshot' first.");
    // Had the comparison above not counted as a use, l0 would have been the oldest and gone in
    // place of l1.
    EXPECT_FALSE(MCPToolResult::isError(
        call("compare_screenshots", {{"label", "l0"}, {"region", kRegion}})));
}

TEST_F(ScreenCompareToolTest, FailuresNameTheModeTheLabelTheSizesAndThePermission) {
    const WindowId window = desktop->addWindow({pid, "Notes", makeRect(10, 10, 300, 150)});
    ASSERT_FALSE(MCPToolResult::isError(snapshot("win", {{"window_id", window}})));
    // The baseline is 300 pixels wide and the window now 310, so the two captures cannot be
    // compared pixel by pixel.
    desktop->platform().windowServer->setFrame(window, makeRect(10, 10, 310, 150));
    struct Case {
        json arguments;
        std::string outcome;
    };
    // The empty arguments show both defaults: the mode is diff and the label is 'default'. In the
    // last row the label exists, so the failure comes from capturing window 4242.
    const std::vector<Case> cases = {
        {{{"mode", "store"}}, "INVALID_ARGS: mode must be 'snapshot' or 'diff'"},
        {json::object(),
         "TOOL_FAILED: No snapshot stored under label 'default'. Call mode='snapshot' first."},
        {{{"label", "win"}, {"window_id", window}},
         "TOOL_FAILED: Image sizes differ (before 300x150, after 310x150) — window resized "
         "between captures?"},
        {{{"label", "win"}, {"window_id", 4242}},
         "WINDOW_NOT_FOUND: Failed to capture comparison image"},
    };
    for (const Case& test : cases) {
        EXPECT_EQ(outcome("compare_screenshots", test.arguments), test.outcome) << test.arguments;
    }
    // Withdrawn after the table, whose size mismatch needs working captures. The window and its
    // baseline still exist, so the second answer must blame the permission and not the window.
    desktop->setPermission(fake::Permission::screenRecording, false);
    const std::string hint =
        ". Run the server inside an X11 session this user may connect to (DISPLAY set and the X "
        "authority file readable).";
    EXPECT_EQ(failureOf(snapshot("denied")),
              "PERMISSION_MISSING: Failed to capture snapshot" + hint);
    EXPECT_EQ(outcome("compare_screenshots", {{"label", "win"}, {"window_id", window}}),
              "PERMISSION_MISSING: Failed to capture comparison image" + hint);
}

}  // namespace
}  // namespace orvex::mcp
