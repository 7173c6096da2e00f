/*
 * Takes screenshots through the tool server and decodes the returned image, so that its type, size
 * and pixels are checked and not just the presence of data. The fixture places a red window of 300
 * by 150 at (100, 200) on a plain dark desktop, and sample points on either side of its edge prove
 * where a capture was cut. Failures are compared by their full text, which tells a missing window,
 * a bad argument and a missing permission apart.
 */
#include "base/Base64.h"
#include "mcp/tools/DesktopToolServerTest.h"
#include "platform/ImageDecoding.h"

namespace orvex::mcp {
namespace {

using nlohmann::json;

// Colours are packed as red, green, blue and alpha from the highest byte down.
constexpr uint32_t kRed = 0xFF0000FF;
constexpr uint32_t kDesktop = 0x1E1E1EFF;  // the simulated desktop's background

class ScreenshotToolTest : public testing::DesktopToolServerTest {
  protected:
    WindowId window = 0;

    void SetUp() override {
        const int32_t pid = desktop->launchApplication({"Editor", "org.example.Editor", {}});
        window = desktop->addWindow({pid, "Notes", makeRect(100, 200, 300, 150), 0, kRed});
    }
};

// The pixels an image content item carries, read back by the format's own decoder.
CapturedImage decodeItem(const json& item) {
    // A missing key makes at() throw, so an item of the wrong shape fails the test here and not in
    // the decoder.
    const std::string data = Base64::decode(item.at("data").get<std::string>());
    const std::vector<uint8_t> bytes(data.begin(), data.end());
    // Whatever is not declared as PNG is decoded as JPEG; the tests compare the declared type
    // before they call this.
    return item.at("mimeType") == "image/png" ? orvex::testing::decodePNG(bytes)
                                              : orvex::testing::decodeJPEG(bytes);
}

TEST_F(ScreenshotToolTest, CapturesTheScreenARegionOrAWindowAsAnImageItem) {
    struct Case {
        json arguments;
        std::string mimeType;
        int width;
        int height;
        std::vector<std::tuple<int, int, uint32_t>> pixels;
    };
    // In the full capture (250, 275) is the middle of the window: 100 + 150 and 200 + 75. The
    // region at (90, 190) starts 10 pixels left of and above the window, so (9, 9) is still
    // desktop and (10, 10) the first red pixel. That row asks for PNG, because JPEG would blur
    // colours across the edge.
    const std::vector<Case> cases = {
        {json::object(), "image/jpeg", 1440, 900, {{50, 50, kDesktop}, {250, 275, kRed}}},
        {{{"window_id", window}, {"format", "png"}}, "image/png", 300, 150, {{0, 0, kRed}}},
        // A region is ignored when a window is named.
        {{{"window_id", window}, {"region", {{"x", 0}, {"y", 0}, {"width", 5}, {"height", 5}}}},
         "image/jpeg",
         300,
         150,
         {{150, 75, kRed}}},
        {{{"region", {{"x", 90}, {"y", 190}, {"width", 20}, {"height", 20}}}, {"format", "png"}},
         "image/png",
         20,
         20,
         {{0, 0, kDesktop}, {9, 9, kDesktop}, {10, 10, kRed}, {19, 19, kRed}}},
        {{{"region", {{"x", 100}, {"y", 200}, {"width", 64}, {"height", 64}}}, {"quality", 0.2}},
         "image/jpeg",
         64,
         64,
         {{32, 32, kRed}}},
    };
    for (const Case& test : cases) {
        const json result = call("screenshot", test.arguments);
        ASSERT_FALSE(MCPToolResult::isError(result)) << result;
        ASSERT_EQ(result["content"].size(), 1u);
        const json& item = result["content"][0];
        EXPECT_EQ(item["type"], "image");
        EXPECT_EQ(item["mimeType"], test.mimeType) << test.arguments;
        const CapturedImage image = decodeItem(item);
        EXPECT_EQ(image.width, test.width) << test.arguments;
        EXPECT_EQ(image.height, test.height) << test.arguments;
        for (const auto& [x, y, colour] : test.pixels) {
            // The margin of 24 levels allows for JPEG loss; the JPEG samples also lie well inside
            // areas of one colour.
            EXPECT_TRUE(orvex::testing::closeColour(image.pixel(x, y), colour, 24))
                << test.arguments << " at " << x << "," << y;
        }
    }
}

TEST_F(ScreenshotToolTest, FailuresNameTheWindowTheArgumentOrThePermission) {
    const std::string permission =
        "PERMISSION_MISSING: Failed to capture screenshot: the screen cannot be read. Run the "
        "server inside an X11 session this user may connect to (DISPLAY set and the X authority "
        "file readable).";
    EXPECT_EQ(outcome("screenshot", {{"window_id", 999}}),
              "WINDOW_NOT_FOUND: Failed to capture window id 999. It may be closed, minimized, or "
              "on another workspace.");
    EXPECT_EQ(outcome("screenshot", {{"format", "gif"}}),
              "INVALID_ARGS: format must be 'jpeg' or 'png', not 'gif'");
    // A width of 0 is refused as an argument error and not answered with an empty picture.
    EXPECT_EQ(
        outcome("screenshot", {{"region", {{"x", 1}, {"y", 1}, {"width", 0}, {"height", 5}}}}),
        "INVALID_ARGS: region needs the numbers x, y, width and height, with a positive "
        "width and height");
    desktop->setPermission(fake::Permission::screenRecording, false);
    EXPECT_EQ(outcome("screenshot", json::object()), permission);
    // The window still exists, so the answer must name the permission here and not report the
    // window as missing.
    EXPECT_EQ(outcome("screenshot", {{"window_id", window}}), permission);
}

}  // namespace
}  // namespace orvex::mcp
