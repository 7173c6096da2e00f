/*
 * Prepares everything a test of the interface tools needs: a tool set bound to the fake platform,
 * a server that has it registered, and a known tree of windows, elements and menus. A test sends a
 * call through the server's dispatch and reads the answer either as one line of text or as parsed
 * JSON. The ids kept as members let it compare the element or window a tool touched with the one
 * intended.
 */
#pragma once

#include <functional>
#include <memory>

#include "mcp/server/MCPServer.h"
#include "mcp/server/tools/MCPLocalTools.h"
#include "mcp/tools/FakeDesktopToolTest.h"
#include "mcp/tools/ToolTestSupport.h"
#include "support/TemporaryHome.h"

namespace orvex::mcp::testing {

// The interface tools through an MCP server on the simulated desktop, with a small application
// in front: "Text Editor" with a window "Draft — Editor" holding two buttons, a static text, a
// text field, a password field and a menu bar File > Open Recent > Report.txt, File > Close.
// Waits advance the manual clock and call `onSleep` first, so a test can change the desktop
// between polls.
class InterfaceToolTest : public FakeDesktopToolTest {
  protected:
    orvex::testing::TemporaryHome home;
    // May stay empty. It is looked up at each pause, so a test can set or replace it after SetUp()
    // has run.
    std::function<void()> onSleep;
    std::shared_ptr<MCPLocalTools> tools;
    std::shared_ptr<MCPServer> server;
    // These ids stay 0 until SetUp() has built the application.
    int32_t editor = 0;
    WindowId draft = 0;
    ElementId save = 0;
    ElementId report = 0;

    // A derived fixture with its own SetUp() must call this one first; until then `server` is null
    // and call() would dereference it.
    void SetUp() override {
        MCPLocalToolOptions options;
        options.clock = &clock;
        options.supportFolder = home / "OrvexPro";
        // The hook runs before the clock moves, so a change it makes to the desktop is in place
        // before the waiting tool looks again.
        options.sleep = [this](Duration by) {
            if (onSleep) {
                onSleep();
            }
            driver.advance(by);
        };
        options.services = MCPLocalToolServices::from(platform);
        tools = std::make_shared<MCPLocalTools>(std::move(options));
        MCPServerEnvironment environment;
        environment.clock = &clock;
        environment.supportFolder = home / "OrvexPro";
        // Copies the shared pointer into the callback, so the tools live at least as long as the
        // callback that registers them.
        environment.registerTools = [tools = tools](MCPToolRegistry& registry) {
            tools->registerInto(registry);
        };
        server = MCPServer::create(environment, -1);

        editor = desktop->launchApplication(
            {"Text Editor", "org.example.Editor", "/usr/bin/text-editor"});
        draft = desktop->addWindow({editor, "Draft — Editor", makeRect(100, 100, 600, 400)});
        // The window was added on the line before, so its element exists and can be dereferenced
        // unchecked.
        const ElementId window = *desktop->windowElement(draft);
        // "Save" is also the beginning of "Save As" below, so a search for it has one exact and
        // one partial match.
        save = desktop->addElement(window, {.role = "AXButton",
                                            .title = "Save",
                                            .frame = makeRect(110, 150, 80, 30),
                                            .actions = {"AXPress"}});
        desktop->addElement(window,
                            {.role = "AXButton", .title = "Save As", .actions = {"AXPress"}});
        desktop->addElement(window, {.role = "AXStaticText", .title = "Status: saved"});
        desktop->addElement(window, {.role = "AXTextField", .title = "Name", .value = "Ada"});
        // Holds a readable value just like the text field above, which lets a test see whether a
        // tool gives it away.
        desktop->addElement(window,
                            {.role = "AXSecureTextField", .title = "Password", .value = "hunter2"});
        const ElementId app = *desktop->applicationElement(editor);
        const ElementId bar = desktop->addElement(app, {.role = "AXMenuBar"});
        const ElementId file = desktop->addElement(bar, {.role = "AXMenuBarItem", .title = "File"});
        // Menus alternate between an item and the AXMenu that holds its children, so the path to
        // Report.txt passes through two AXMenu levels that have no title of their own.
        const ElementId fileMenu = desktop->addElement(file, {.role = "AXMenu"});
        const ElementId recent =
            desktop->addElement(fileMenu, {.role = "AXMenuItem", .title = "Open Recent"});
        const ElementId recentMenu = desktop->addElement(recent, {.role = "AXMenu"});
        report = desktop->addElement(
            recentMenu, {.role = "AXMenuItem", .title = "Report.txt", .actions = {"AXPress"}});
        desktop->addElement(fileMenu,
                            {.role = "AXMenuItem", .title = "Close", .actions = {"AXPress"}});
        // Delivers whatever the setup has queued, so that a test starts from a settled desktop.
        driver.runUntilIdle();
    }

    nlohmann::json call(const std::string& tool, const nlohmann::json& arguments) {
        return server->dispatch(tool, arguments);
    }
    // "CODE: message" of a failure, or "(success) text".
    std::string outcome(const std::string& tool, const nlohmann::json& arguments) {
        return failureOf(call(tool, arguments));
    }
    nlohmann::json jsonOf(const std::string& tool, const nlohmann::json& arguments) {
        const nlohmann::json result = call(tool, arguments);
        // Does not stop the test: after a failed call the raw answer is printed and parsing still
        // goes on, so a later mismatch may only be a consequence of this one.
        EXPECT_FALSE(MCPToolResult::isError(result)) << result.dump();
        return resultJson(result);
    }
};

}  // namespace orvex::mcp::testing
