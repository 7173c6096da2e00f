/*
 * Drives the server's window and accessibility tools against a running GTK application, checking
 * the answers and, where a tool acts on something, the effect seen from outside. The fixture
 * brings up desktop, application and server in that order, then looks up the name the application
 * is listed under, which tests use to address it. Effects that arrive late are polled for, or
 * awaited as a line the application prints. Calls normally go one at a time; `send` and `answers`
 * split a call in two so that several can be open at once.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>

#include "support/DesktopSession.h"
#include "support/MCPToolServer.h"
#include "support/TemporaryHome.h"

namespace orvex {
namespace {

using nlohmann::json;
using testing::DesktopSession;
using testing::MCPToolServer;

// The interface tools of `orvex mcp` on a desktop of the test's own (Xvfb, openbox, a session
// bus with its accessibility bus) driving the GTK test application. Waits that the window
// manager or the accessibility bus decide are bounded in real time, generously.
class MCPInterfaceToolsX11Test : public ::testing::Test {
  protected:
    // The order is fixed: the application and the server both need the display, and the name
    // lookup needs both of them running. A skip leaves the test body out, but TearDown still runs.
    void SetUp() override {
        if (const auto missing = DesktopSession::missingTool(true)) {
            GTEST_SKIP() << *missing;
        }
        desktop = std::make_unique<DesktopSession>(true);
        app = desktop->startTestApp();
        // The bus address comes from this process's own environment and must be set by now, since
        // a std::string cannot be built from a null pointer.
        server = std::make_unique<MCPToolServer>(
            ORVEX_BINARY, home, "x11-test",
            std::map<std::string, std::string>{
                {"DISPLAY", desktop->display()},
                {"DBUS_SESSION_BUS_ADDRESS", std::getenv("DBUS_SESSION_BUS_ADDRESS")}});
        appName = nameOfTestApp();
    }
    void TearDown() override {
        // Null when SetUp skipped before creating the server.
        if (server) {
            server->finish();
        }
    }

    // The name the workspace gives the test application: the one its window is listed under.
    std::string nameOfTestApp() {
        // Matches by pid, because the name is what is being looked for. 100 rounds with 100 ms
        // pauses give the window about ten seconds to appear; after that the failure is recorded
        // and the name stays empty.
        for (int attempt = 0; attempt < 100; ++attempt) {
            const json windows = server->callForJson("get_windows", json::object());
            for (const json& window : windows["windows"]) {
                if (window["pid"] == app->pid()) {
                    return window["app"];
                }
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        ADD_FAILURE() << "the test application's window is not listed";
        return {};
    }

    // The frame get_windows reports for the window once it equals `expected`, or the last one
    // seen when the window manager never gets there.
    json frameBecomes(uint32_t window, const json& expected) {
        // Stays null if the window is never listed, so the caller's comparison fails instead of
        // passing on a made-up frame.
        json frame;
        for (int attempt = 0; attempt < 100; ++attempt) {
            const json windows = server->callForJson("get_windows", json::object());
            for (const json& row : windows["windows"]) {
                if (row["id"] == window) {
                    // Flattens the nested position and size into the shape of `expected`, so that
                    // the two can be compared as whole objects.
                    frame = {{"x", row["position"]["x"]},
                             {"y", row["position"]["y"]},
                             {"width", row["size"]["width"]},
                             {"height", row["size"]["height"]}};
                }
            }
            if (frame == expected) {
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return frame;
    }

    // Sends a tools/call without waiting for its answer.
    void send(int id, const std::string& tool, const json& arguments) {
        // The server reads one message per line. `dump()` without an indent writes no line breaks,
        // so the newline added here is the only one.
        server->process().writeToStdin(json{{"jsonrpc", "2.0"},
                                            {"id", id},
                                            {"method", "tools/call"},
                                            {"params", {{"name", tool}, {"arguments", arguments}}}}
                                           .dump() +
                                       "\n");
    }
    // The answers to the calls sent, by id, once all `count` are in.
    std::map<int, json> answers(size_t count) {
        // Keyed by id because answers may come in another order than the calls. The loop counts
        // distinct ids, so calls in flight together need different ones.
        std::map<int, json> received;
        while (received.size() < count) {
            // Longer than the 60 s the waiting tools are given below, so a tool's own timeout
            // answer can still arrive before this gives up. The limit applies to each line, not to
            // the whole batch.
            const auto line = server->process().readStdoutLine(std::chrono::seconds(90));
            if (!line) {
                ADD_FAILURE() << "the server stopped answering";
                break;
            }
            const json message = json::parse(*line);
            received[message["id"].get<int>()] = message["result"];
        }
        return received;
    }

    // Destroyed in reverse order: the server and the application go before the desktop they are
    // connected to, and the home goes last.
    testing::TemporaryHome home;
    std::unique_ptr<DesktopSession> desktop;
    std::unique_ptr<testing::PipedProcess> app;
    std::unique_ptr<MCPToolServer> server;
    std::string appName;
};

TEST_F(MCPInterfaceToolsX11Test, ReadScreenFindAndClickElementPressTheTestButton) {
    const json buttons = server->callForJson(
        "read_screen",
        {{"app_name", appName}, {"max_depth", 12}, {"flatten", true}, {"role", "AXButton"}});
    std::vector<std::string> titles;
    for (const json& element : buttons["elements"]) {
        titles.push_back(element.value("title", ""));
    }
    // Compares the whole list, so an extra button or a different order fails too.
    EXPECT_EQ(titles, (std::vector<std::string>{"First", "Second"}));

    const std::string tree =
        server->callForText("read_screen", {{"app_name", appName}, {"max_depth", 12}});
    // The marker is checked as well as the missing secret: without it, a tree that left the field
    // out altogether would pass.
    EXPECT_NE(tree.find("\"redacted\": true"), std::string::npos);
    EXPECT_EQ(tree.find("s3cret-Value"), std::string::npos);

    // The lower-case title must still find the one button, so matching is expected to ignore case.
    const json found =
        server->callForJson("find_element", {{"app_name", appName}, {"title", "second"}});
    ASSERT_EQ(found["count"], 1);
    EXPECT_EQ(found["matches"][0]["role"], "AXButton");
    EXPECT_TRUE(found["matches"][0].contains("position"));

    const json pressed = server->callForJson(
        "click_element", {{"app_name", appName}, {"role", "AXButton"}, {"title", "First"}});
    EXPECT_EQ(pressed["result"], "Performed AXPress on AXButton 'First'");
    // The reply only says what the server did; this line shows that the press reached the
    // application.
    EXPECT_TRUE(testing::waitForLine(*app, "clicked First"));
}

TEST_F(MCPInterfaceToolsX11Test, ClickMenuWalksTheTestMenu) {
    EXPECT_EQ(
        server->callForText("click_menu", {{"app_name", appName},
                                           {"menu_path", {"File", "Open Recent", "Report.txt"}}}),
        "Menu navigation completed: File > Open Recent > Report.txt");
    EXPECT_TRUE(testing::waitForLine(*app, "menu Report.txt"));
    // The first two steps exist, so only the last one can fail. `call` is used because the error
    // code sits in the result itself.
    const json missing = server->call(
        "click_menu", {{"app_name", appName}, {"menu_path", {"File", "Open Recent", "Missing"}}});
    EXPECT_EQ(missing["code"], "ELEMENT_NOT_FOUND");
}

TEST_F(MCPInterfaceToolsX11Test, MoveWindowAndTileWindowGiveTheExpectedFrames) {
    const json window = server->callForJson("get_windows", {{"app_name", appName}})["windows"][0];
    const uint32_t id = window["id"];

    server->callForJson("move_window",
                        {{"window_id", id}, {"x", 50}, {"y", 60}, {"width", 500}, {"height", 420}});
    // The move is answered before the window manager has necessarily applied it, hence the
    // polling.
    EXPECT_EQ(frameBecomes(id, {{"x", 50}, {"y", 60}, {"width", 500}, {"height", 420}}),
              json({{"x", 50}, {"y", 60}, {"width", 500}, {"height", 420}}));

    // The screen is 1280x800 and openbox keeps no panel, so the visible area is all of it.
    const json left =
        server->callForJson("tile_window", {{"app_name", appName}, {"position", "left"}});
    // The left half is 1280 / 2 = 640 wide and keeps the full height of 800.
    EXPECT_EQ(left["frame"], json({{"x", 0}, {"y", 0}, {"width", 640}, {"height", 800}}));
    EXPECT_EQ(frameBecomes(id, left["frame"]), left["frame"]);
    // The bottom-right quarter starts at 1280 / 2 = 640 and 800 / 2 = 400 and is 640x400. This
    // time the window is addressed by id instead of by application.
    server->callForJson("tile_window", {{"window_id", id}, {"position", "bottom-right"}});
    EXPECT_EQ(frameBecomes(id, {{"x", 640}, {"y", 400}, {"width", 640}, {"height", 400}}),
              json({{"x", 640}, {"y", 400}, {"width", 640}, {"height", 400}}));

    // `rfind` from position 0 can only match at the start, so this tests for a prefix.
    EXPECT_EQ(server->callForText("focus_window", {{"window_id", id}}).rfind("Focused window #", 0),
              0u);
}

TEST_F(MCPInterfaceToolsX11Test, BlockerToolsFindAndDismissTheModalDialog) {
    // Establishes that nothing blocks beforehand, so the blocker found later is the dialog opened
    // here.
    EXPECT_EQ(server->callForJson("get_frontmost_blocker", json::object())["blocked"], false);
    app->writeToStdin("dialog\n");
    ASSERT_TRUE(testing::waitForLine(*app, "dialog open"));

    json blockers;
    for (int attempt = 0; attempt < 100; ++attempt) {
        blockers = server->callForJson("get_frontmost_blocker", json::object());
        // The dialog may be reported before its buttons are, so the loop waits for both of them
        // and not just for the count.
        if (blockers["count"] == 1 && blockers["frontmost"]["buttons"].size() == 2) {
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    ASSERT_EQ(blockers["count"], 1) << blockers.dump();
    EXPECT_EQ(blockers["frontmost"]["title"], "Confirm Export");
    EXPECT_EQ(blockers["frontmost"]["pid"], app->pid());
    EXPECT_EQ(blockers["frontmost"]["buttons"], json({"Cancel", "OK"}));

    // An unknown title must press nothing: the dialog has to stay open for the next call, which
    // dismisses it.
    EXPECT_EQ(server->call("dismiss_dialog", {{"button_title", "Later"}})["code"],
              "ELEMENT_NOT_FOUND");
    EXPECT_EQ(server->callForText("dismiss_dialog", {{"button_title", "cancel"}}),
              "Pressed 'Cancel' on dialog 'Confirm Export' of " + appName);
    EXPECT_TRUE(testing::waitForLine(*app, "dialog Cancel"));
}

TEST_F(MCPInterfaceToolsX11Test, WaitUntilSeesAWindowAppearAndDisappear) {
    // The wait is asked for first; the dialog opens while it polls.
    send(101, "wait_until",
         {{"window_title", "confirm export"}, {"timeout_s", 60}, {"poll_interval_s", 0.1}});
    app->writeToStdin("dialog\n");
    const json appeared = answers(1)[101];
    ASSERT_FALSE(appeared.value("isError", false)) << appeared.dump();
    // The tool's answer is JSON carried as text inside the result, so it is parsed a second time.
    const json seen = json::parse(appeared["content"][0]["text"].get<std::string>());
    EXPECT_EQ(seen["window"]["title"], "Confirm Export");
    EXPECT_GT(seen["polls"], 0);

    // Waiting runs beside the actuation queue, so the dialog can be answered while it waits.
    send(102, "wait_until",
         {{"window_title", "Confirm Export"},
          {"negate", true},
          {"timeout_s", 60},
          {"poll_interval_s", 0.1}});
    // Sent while 102 is still waiting. If calls ran strictly one after another, 102 would hold
    // this one back until its 60 s ran out and then fail. With no button named, the dialog is
    // expected to close through OK.
    send(103, "dismiss_dialog", json::object());
    std::map<int, json> results = answers(2);
    EXPECT_FALSE(results[103].value("isError", false)) << results[103].dump();
    EXPECT_FALSE(results[102].value("isError", false)) << results[102].dump();
    EXPECT_TRUE(testing::waitForLine(*app, "dialog OK"));

    // The dialog is closed by now, so waiting for it to appear must run into the 0.3 s limit.
    const json timedOut =
        server->call("wait_until", {{"window_title", "Confirm Export"}, {"timeout_s", 0.3}});
    EXPECT_EQ(timedOut["code"], "TIMEOUT");
}

}  // namespace
}  // namespace orvex
