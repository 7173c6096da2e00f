// Action plug-ins on a real X desktop (Xvfb with openbox): text and key combinations reach the
// focused window, the clipboard holds what was set, and a window moves where it was sent.
#include <gtest/gtest.h>

#include <memory>

#include "base/RunLoop.h"
#include "platform/WindowServer.h"
#include "platform/Workspace.h"
#include "platform/linux/x11/X11Desktop.h"
#include "platform/linux/x11/X11Services.h"
#include "platform/unavailable/UnavailableServices.h"
#include "platform/x11/OpenboxDesktop.h"
#include "platform/x11/X11KeyRecorder.h"
#include "plugins/actions/ApplicationPlugin.h"
#include "plugins/actions/ClipboardPlugin.h"
#include "plugins/actions/KeyShortcutPlugin.h"
#include "plugins/actions/TypeTextPlugin.h"
#include "plugins/actions/WindowPlugin.h"
#include "support/LoopWait.h"

namespace orvex {
namespace {

using testing::OpenboxDesktop;
using testing::X11KeyRecorder;

// X's modifier bit for Control (ControlMask) and the four a user holds; Xlib's header does not mix
// with the test library's.
constexpr unsigned kControlMask = 1u << 2;
// Shift, Control, Alt (Mod1) and Super (Mod4).
constexpr unsigned kModifierMasks = 1u | 1u << 2 | 1u << 3 | 1u << 6;

class DesktopPluginsX11Test : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!OpenboxDesktop::isInstalled()) {
            GTEST_SKIP() << testing::kOpenboxMissing;
        }
        desktop = std::make_unique<OpenboxDesktop>();
        const std::string display = desktop->display();
        x11::X11Services x11 = x11::connectX11Services(display.c_str());
        ASSERT_NE(x11.inputSynthesizer, nullptr);
        x11::X11Desktop windows = x11::connectX11Desktop(loop, display.c_str());
        auto services = std::make_shared<Platform>();
        services->backendName = "linux";
        services->inputSynthesizer = x11.inputSynthesizer;
        services->pasteboard = x11.pasteboard;
        services->workspace = windows.workspace;
        services->windowServer = windows.windowServer;
        services->accessibility = unavailableAccessibility("no accessibility bus in this test");
        platform = services;
    }

    // Runs the action on the real desktop, turning the loop until it has ended.
    PluginResult run(ActionPlugin& plugin, const Parameters& params) {
        std::optional<PluginResult> result;
        plugin.start(params, ActionContext{.platform = platform, .loop = &loop, .stop = stop},
                     [&](PluginResult ended) { result = std::move(ended); });
        EXPECT_TRUE(testing::runLoopUntil(loop, [&] { return result.has_value(); }));
        return result.value_or(PluginResult::failure("the action never ended"));
    }

    SystemClock clock;
    RunLoop loop{clock};
    std::shared_ptr<StopSignal> stop = StopSignal::create(loop);
    std::unique_ptr<OpenboxDesktop> desktop;
    std::shared_ptr<const Platform> platform;
};

TEST_F(DesktopPluginsX11Test, TypedTextAndAKeyCombinationReachTheFocusedWindow) {
    X11KeyRecorder recorder(desktop->display());
    TypeTextPlugin typing;
    KeyShortcutPlugin keys;
    EXPECT_EQ(run(typing, {{"text", "Grüße ☃"}, {"usePaste", false}}), PluginResult::done());
    EXPECT_TRUE(recorder.waitForText("Grüße ☃")) << recorder.text();
    EXPECT_EQ(run(keys, {{"key", "K"}, {"modifiers", 0x40000}, {"repeat", 2}}),
              PluginResult::done());
    EXPECT_TRUE(recorder.waitUntil([](const std::vector<X11KeyRecorder::Key>& recorded) {
        // The K key of the server's layout (X key code 45) with Control and nothing else.
        int controlK = 0;
        for (const auto& key : recorded) {
            controlK +=
                key.press && key.keycode == 45 && (key.state & kModifierMasks) == kControlMask;
        }
        return controlK == 2;
    })) << recorder.keys().size()
        << " keys";
}

TEST_F(DesktopPluginsX11Test, TheClipboardGivesBackWhatWasSetAndAppended) {
    ClipboardPlugin clipboard;
    EXPECT_EQ(run(clipboard, {{"action", "set"}, {"text", "round trip ✓"}}), PluginResult::done());
    EXPECT_EQ(run(clipboard, {{"action", "append"}, {"text", "again"}, {"separator", " "}}),
              PluginResult::done());
    EXPECT_EQ(run(clipboard, {{"action", "get"}}), PluginResult::success("round trip ✓ again"));
}

TEST_F(DesktopPluginsX11Test, AWindowFoundByItsTitleMovesWhereItWasSent) {
    auto client = desktop->startClient({"--title", "Orvex Mover", "--size", "300x200"});
    // The window manager lists the window a moment after the client maps it; on a loaded machine
    // the plug-in could otherwise look before it is there.
    ASSERT_TRUE(testing::eventually([&] {
        for (const WindowInfo& window : platform->windowServer->windows(true)) {
            if (window.title == std::optional<std::string>("Orvex Mover")) {
                return true;
            }
        }
        return false;
    }));
    WindowPlugin windows;
    const PluginResult moved =
        run(windows, {{"action", "move"}, {"title", "mover"}, {"x", 240}, {"y", 160}});
    EXPECT_EQ(moved, PluginResult::done()) << moved.description();
    EXPECT_TRUE(testing::eventually([&] {
        for (const WindowInfo& window : platform->windowServer->windows(true)) {
            if (window.title == std::optional<std::string>("Orvex Mover")) {
                return window.frame.origin.x == 240 && window.frame.origin.y == 160;
            }
        }
        return false;
    }));
}

TEST_F(DesktopPluginsX11Test, AnApplicationLaunchedByItsPathIsQuitByIt) {
    ApplicationPlugin applications;
    const Parameters client{{"path", ORVEX_TEST_WINDOW_CLIENT}};
    auto running = [&] {
        for (const RunningApplication& application : platform->workspace->runningApplications()) {
            if (application.path == std::optional<std::string>(ORVEX_TEST_WINDOW_CLIENT)) {
                return true;
            }
        }
        return false;
    };
    Parameters launch = client;
    launch.emplace("action", "launch");
    EXPECT_EQ(run(applications, launch), PluginResult::done());
    EXPECT_TRUE(testing::runLoopUntil(loop, running));
    Parameters quit = client;
    quit.emplace("action", "quit");
    EXPECT_EQ(run(applications, quit), PluginResult::done());
    // The workspace learns of the exit on the main loop.
    EXPECT_TRUE(testing::runLoopUntil(loop, [&] { return !running(); }));
}

}  // namespace
}  // namespace orvex
