#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "base/Base64.h"
#include "platform/ImageDecoding.h"
#include "support/DesktopSession.h"
#include "support/MCPToolServer.h"
#include "support/PipedProcess.h"
#include "support/TemporaryHome.h"
#include "support/XvfbServer.h"

namespace orvex {
namespace {

using nlohmann::json;
using testing::DesktopSession;
using testing::MCPToolServer;
using testing::PipedProcess;

constexpr uint32_t kLeftColour = 0x3366CCFF;
constexpr uint32_t kRightColour = 0xCC6633FF;

// `orvex mcp` on a desktop of the test's own (Xvfb and openbox), with the recorder client's window
// on it. Every test runs in its own process, so each has its own X server.
class MCPDesktopToolsTest : public ::testing::Test {
  protected:
    DesktopSession session{false};
    testing::TemporaryHome home;
    std::unique_ptr<PipedProcess> client;
    std::unique_ptr<MCPToolServer> server;
    unsigned long window = 0;
    // The client area's top-left corner in root coordinates.
    int originX = 0;
    int originY = 0;
    // The window manager's decorations around it: window ids name the whole frame, as captures
    // and window-relative clicks see it.
    int left = 0;
    int right = 0;
    int top = 0;
    int bottom = 0;

    void SetUp() override {
        client = std::make_unique<PipedProcess>(ORVEX_INPUT_RECORDER_CLIENT,
                                                std::vector<std::string>{"--size", "240x160"},
                                                std::map<std::string, std::string>{});
        const auto announced = client->readStdoutLine(std::chrono::seconds(20));
        ASSERT_TRUE(announced && announced->starts_with("window ")) << announced.value_or("");
        window = std::stoul(announced->substr(7));
        const std::string info = session.run("xwininfo -id " + std::to_string(window));
        originX = numberAfter(info, "Absolute upper-left X:");
        originY = numberAfter(info, "Absolute upper-left Y:");
        std::istringstream extents(session.run("xprop -id " + std::to_string(window) +
                                               " _NET_FRAME_EXTENTS | sed 's/.*= //; s/,//g'"));
        extents >> left >> right >> top >> bottom;
        server = std::make_unique<MCPToolServer>(
            ORVEX_BINARY, home, "x11-test",
            std::map<std::string, std::string>{{"DISPLAY", session.display()}});
    }

    void TearDown() override {
        if (server) {
            EXPECT_EQ(server->finish(), 0);
        }
        if (client) {
            client->closeStdin();
            client->wait();
        }
    }

    static int numberAfter(const std::string& text, const std::string& label) {
        const auto at = text.find(label);
        return at == std::string::npos ? -1 : std::stoi(text.substr(at + label.size()));
    }

    // The client's lines up to and including the first that `last` accepts; bounded, since the X
    // server delivers on its own time.
    std::vector<std::string> linesUntil(const std::function<bool(const std::string&)>& last) {
        std::vector<std::string> lines;
        while (const auto line = client->readStdoutLine(std::chrono::seconds(20))) {
            lines.push_back(*line);
            if (last(*line)) {
                return lines;
            }
        }
        ADD_FAILURE() << "the client's output ended after " << lines.size() << " lines";
        return lines;
    }
    std::vector<std::string> linesUntilStart(const std::string& prefix) {
        return linesUntil([&](const std::string& line) { return line.starts_with(prefix); });
    }
    std::string at(int x, int y) const {
        return std::to_string(originX + x) + " " + std::to_string(originY + y);
    }
    std::string point(int x, int y) const {
        return "(" + std::to_string(originX + x) + ", " + std::to_string(originY + y) + ")";
    }

    void focusClient() { session.run("xdotool windowfocus --sync " + std::to_string(window)); }
};

CapturedImage decodeItem(const json& item) {
    const std::string data = Base64::decode(item.at("data").get<std::string>());
    const std::vector<uint8_t> bytes(data.begin(), data.end());
    return item.at("mimeType") == "image/png" ? testing::decodePNG(bytes)
                                              : testing::decodeJPEG(bytes);
}

TEST_F(MCPDesktopToolsTest, AScreenshotOfTheWindowDecodesToItsColours) {
    for (const char* format : {"png", "jpeg"}) {
        const json result = server->call("screenshot", {{"window_id", window}, {"format", format}});
        ASSERT_FALSE(result.value("isError", false)) << result.dump();
        const json& item = result["content"][0];
        EXPECT_EQ(item["type"], "image");
        EXPECT_EQ(item["mimeType"], std::string("image/") + format);
        const CapturedImage image = decodeItem(item);
        ASSERT_EQ(image.width, left + 240 + right);
        ASSERT_EQ(image.height, top + 160 + bottom);
        EXPECT_TRUE(testing::closeColour(image.pixel(left + 60, top + 80), kLeftColour, 16))
            << format;
        EXPECT_TRUE(testing::closeColour(image.pixel(left + 180, top + 80), kRightColour, 16))
            << format;
    }
}

TEST_F(MCPDesktopToolsTest, CompareScreenshotsFindsTheRepaintedRectangle) {
    const json capture = {{"window_id", window}, {"label", "recorder"}};
    json snapshot = capture;
    snapshot["mode"] = "snapshot";
    ASSERT_EQ(server->callForText("compare_screenshots", snapshot),
              "Snapshot 'recorder' stored (" + std::to_string(left + 240 + right) + "x" +
                  std::to_string(top + 160 + bottom) +
                  "). Perform your action, then call compare_screenshots with mode='diff' and "
                  "the same label/capture args.");
    client->writeToStdin("paint 30 40 50 20 00ff00\n");
    ASSERT_EQ(linesUntilStart("painted").back(), "painted");

    const json result = server->call("compare_screenshots", capture);
    ASSERT_FALSE(result.value("isError", false)) << result.dump();
    const json diff = json::parse(result["content"][0]["text"].get<std::string>());
    EXPECT_EQ(diff["changed_region"],
              json({{"x", left + 30}, {"y", top + 40}, {"width", 50}, {"height", 20}}));
    EXPECT_EQ(diff["changed_pixels"], 1000);
    ASSERT_EQ(result["content"].size(), 2u);
    const CapturedImage crop = decodeItem(result["content"][1]);
    EXPECT_EQ(crop.width, 50);
    EXPECT_EQ(crop.height, 20);
    EXPECT_TRUE(testing::closeColour(crop.pixel(25, 10), 0x00FF00FF, 24));
}

TEST_F(MCPDesktopToolsTest, ClicksDragsAndScrollsReachTheClient) {
    EXPECT_EQ(server->callForText("click", {{"x", originX + 10}, {"y", originY + 20}}),
              "Clicked at " + point(10, 20));
    EXPECT_EQ(linesUntilStart("release"),
              (std::vector<std::string>{"press 1 " + at(10, 20), "release 1 " + at(10, 20)}));

    // Relative to the window's frame, decorations included, as get_windows reports it.
    server->callForText("click",
                        {{"x", 60}, {"y", 70}, {"window_id", window}, {"button", "right"}});
    EXPECT_EQ(linesUntilStart("release"),
              (std::vector<std::string>{"press 3 " + at(60 - left, 70 - top),
                                        "release 3 " + at(60 - left, 70 - top)}));

    EXPECT_EQ(server->callForText("mouse_drag", {{"from_x", originX + 10},
                                                 {"from_y", originY + 50},
                                                 {"to_x", originX + 110},
                                                 {"to_y", originY + 90}}),
              "Dragged from " + point(10, 50) + " to " + point(110, 90));
    const auto drag = linesUntilStart("release");
    ASSERT_GE(drag.size(), 4u);
    EXPECT_EQ(drag.front(), "press 1 " + at(10, 50));
    EXPECT_EQ(drag[drag.size() - 2], "drag " + at(110, 90));
    EXPECT_EQ(drag.back(), "release 1 " + at(110, 90));
    EXPECT_GE(drag.size(), 12u) << "the drag moves in steps";

    EXPECT_EQ(server->callForText(
                  "mouse_scroll",
                  {{"delta_y", -2}, {"delta_x", 1}, {"x", originX + 100}, {"y", originY + 100}}),
              "Scrolled (dy: -2, dx: 1)");
    const std::string where = at(100, 100);
    EXPECT_EQ(
        linesUntilStart("release 6"),
        (std::vector<std::string>{"press 5 " + where, "release 5 " + where, "press 5 " + where,
                                  "release 5 " + where, "press 6 " + where, "release 6 " + where}));
}

TEST_F(MCPDesktopToolsTest, KeysAndTypedTextReachTheFocusedClient) {
    focusClient();
    // Control is 4, Shift 1 and Super (the command modifier) 64 in the key's state.
    EXPECT_EQ(server->callForText("press_key", {{"key", "s"}, {"modifiers", {"ctrl", "shift"}}}),
              "Pressed Ctrl+Shift+S");
    EXPECT_EQ(linesUntilStart("key s ").back(), "key s 5");
    server->callForText("press_key", {{"key", "return"}});
    EXPECT_EQ(linesUntilStart("key Return").back(), "key Return 0");
    server->callForText("press_key", {{"key", "a"}, {"modifiers", {"command"}}});
    EXPECT_EQ(linesUntilStart("key a ").back(), "key a 64");

    const std::string text = "héllo wörld ✓";
    EXPECT_EQ(server->callForText("type_text", {{"text", text}}), "Typed 13 characters");
    const auto pasted = linesUntilStart("pasted");
    EXPECT_NE(std::find(pasted.begin(), pasted.end(), "key v 4"), pasted.end());
    EXPECT_EQ(pasted.back(), "pasted " + text);
}

// Control+V is no paste in xterm (it inserts the next key literally): text typed there arrives
// only when it is typed key by key. The shell in the terminal writes the line it reads to a file.
TEST_F(MCPDesktopToolsTest, TypedTextReachesTheProgramInATerminal) {
    if (!std::filesystem::exists("/usr/bin/xterm")) {
        GTEST_SKIP() << "xterm is not installed (scripts/install-deps.sh installs it)";
    }
    const std::filesystem::path typed = home / "typed.txt";
    PipedProcess terminal("/usr/bin/xterm",
                          {"-title", "Orvex terminal", "-e", "sh", "-c",
                           "IFS= read -r line && printf '%s' \"$line\" > '" + typed.string() + "'"},
                          {{"DISPLAY", session.display()}});
    session.run("xdotool search --sync --name 'Orvex terminal' windowactivate --sync");

    EXPECT_EQ(server->callForText("type_text", {{"text", "hello terminal\n"}}),
              "Typed 15 characters");
    std::string arrived;
    for (int attempt = 0; attempt < 200 && arrived.empty(); ++attempt) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        std::ifstream file(typed);
        std::getline(file, arrived);
    }
    EXPECT_EQ(arrived, "hello terminal");
    EXPECT_EQ(terminal.wait(), 0);
}

TEST_F(MCPDesktopToolsTest, TheClipboardMakesARoundTripWithTheClient) {
    EXPECT_EQ(server->callForText("set_clipboard", {{"text", "from the agent ✓"}}),
              "Clipboard set (16 characters)");
    client->writeToStdin("read\n");
    EXPECT_EQ(linesUntilStart("pasted").back(), "pasted from the agent ✓");

    client->writeToStdin("copy from the client ✓\n");
    ASSERT_EQ(linesUntilStart("copied").back(), "copied");
    EXPECT_EQ(server->callForText("get_clipboard", json::object()), "from the client ✓");
}

// Text that never reached the clipboard is not reported as set, nor pasted (which would type
// whatever the clipboard held before).
TEST(MCPDesktopToolsWithoutServerTest, ClipboardWritesThatCannotHappenFail) {
    if (!testing::XvfbServer::isInstalled()) {
        GTEST_SKIP() << "Xvfb is not installed (scripts/install-deps.sh installs it)";
    }
    // A display number with no server on it.
    const int number = testing::XvfbServer::unusedDisplayNumber();
    testing::TemporaryHome home;
    MCPToolServer server(ORVEX_BINARY, home, "x11-test",
                         {{"DISPLAY", ":" + std::to_string(number)}});
    for (const char* tool : {"set_clipboard", "type_text"}) {
        SCOPED_TRACE(tool);
        const json result = server.call(tool, {{"text", "never there"}});
        EXPECT_TRUE(result.value("isError", false)) << result.dump();
        EXPECT_EQ(result.value("code", ""), "TOOL_FAILED");
        EXPECT_THAT(result["content"][0]["text"].get<std::string>(),
                    ::testing::HasSubstr("The clipboard cannot be written: no X server answers"));
    }
}

}  // namespace
}  // namespace orvex
