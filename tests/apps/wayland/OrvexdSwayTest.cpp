// orvexd in a sway session, on a real headless sway: it knows the session and says, in its first
// lines and in `orvex status`, what each desktop service can do there, and its hotkeys fire.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>

#include "apps/ChordDocument.h"
#include "base/AtomicFile.h"
#include "support/OrvexCommand.h"
#include "support/SwaySession.h"
#include "support/TemporaryHome.h"
#include "support/XvfbServer.h"

namespace orvex {
namespace {

using ::testing::HasSubstr;
using testing::PipedProcess;
using testing::SwaySession;
using testing::TemporaryHome;
using testing::XvfbServer;

// The daemon's environment in the sway session, rooted in `home`, with `xwayland` as the X
// display that XWayland would give the session's programs. sway may run as another user than
// the test: the daemon keeps a runtime folder of its own and names sway's sockets by their paths.
std::map<std::string, std::string> sessionEnvironment(const TemporaryHome& home,
                                                      const SwaySession& sway,
                                                      const std::string& xwayland) {
    auto environment = testing::environmentFor(home);
    std::filesystem::create_directory(home / "run");
    std::filesystem::permissions(home / "run", std::filesystem::perms::owner_all);
    environment["XDG_RUNTIME_DIR"] = (home / "run").string();
    environment["XDG_SESSION_TYPE"] = "wayland";
    environment["WAYLAND_DISPLAY"] = (sway.runtimeFolder() / sway.waylandDisplay()).string();
    environment["SWAYSOCK"] = sway.ipcSocket();
    environment["DISPLAY"] = xwayland;
    return environment;
}

nlohmann::json service(const nlohmann::json& status, const std::string& name) {
    for (const auto& entry : status.at("services")) {
        if (entry.value("service", "") == name) {
            return entry;
        }
    }
    return nullptr;
}

TEST(OrvexdSwayTest, InASwaySessionWithXWaylandEveryServiceGoesThroughSwayAndNoneThroughX11) {
    if (const auto missing = SwaySession::missingTool()) {
        GTEST_SKIP() << *missing << " is not installed (scripts/install-deps.sh installs it)";
    }
    if (!XvfbServer::isInstalled()) {
        GTEST_SKIP() << "Xvfb is not installed (scripts/install-deps.sh installs it)";
    }
    SwaySession sway;
    // A real X server where XWayland's would be: its XTest and EWMH answer, and would reach none
    // of sway's own windows.
    XvfbServer xwayland;
    TemporaryHome home;
    PipedProcess daemon(ORVEXD_PATH, {}, sessionEnvironment(home, sway, xwayland.display()));

    const auto first = daemon.waitForStderrContaining("Running on the linux desktop: ");
    ASSERT_TRUE(first);
    EXPECT_THAT(*first, HasSubstr("input (wlroots virtual keyboard and pointer),"));
    ASSERT_TRUE(daemon.waitForStderrContaining("Session: a Wayland session of sway 1.7"));
    ASSERT_TRUE(daemon.waitForStderrContaining("[Activity] Engine: Started"));

    const testing::CommandResult json = testing::runCommand(ORVEX_PATH, home, {"status", "--json"});
    ASSERT_EQ(json.status, 0) << json.err;
    const nlohmann::json status = nlohmann::json::parse(json.out);
    EXPECT_EQ(status["session"], "a Wayland session of sway 1.7");
    // Every desktop service goes through sway and wlroots' protocols, none through X11.
    const std::map<std::string, std::string> mechanisms = {
        {"keyboard tap", "sway IPC bindings"},
        {"input", "wlroots virtual keyboard and pointer"},
        {"pasteboard", "wlroots data control"},
        {"workspace", "sway IPC tree and window events"},
        {"windows", "sway IPC tree and window events"},
        {"screen capture", "wlroots screen copy"}};
    for (const auto& [name, mechanism] : mechanisms) {
        SCOPED_TRACE(name);
        EXPECT_EQ(service(status, name)["mechanism"], mechanism);
        EXPECT_EQ(service(status, name)["state"], "available");
    }
    EXPECT_EQ(service(status, "alerts")["mechanism"], "GTK 3 through XWayland");
    EXPECT_EQ(service(status, "secrets")["state"], "available");

    const testing::CommandResult text = testing::runCommand(ORVEX_PATH, home, {"status"});
    ASSERT_EQ(text.status, 0) << text.err;
    EXPECT_THAT(text.out, HasSubstr("Session: a Wayland session of sway 1.7"));
    EXPECT_THAT(text.out, HasSubstr("wlroots screen copy"));
    EXPECT_THAT(text.out, ::testing::Not(HasSubstr("XTest")));

    daemon.sendSignal(SIGTERM);
    EXPECT_EQ(daemon.wait(), 0);
}

using testing::kChordDocument;

TEST(OrvexdSwayTest, AHotkeyTypedInSwayFiresItsShortcut) {
    if (const auto missing = SwaySession::missingTool()) {
        GTEST_SKIP() << *missing << " is not installed (scripts/install-deps.sh installs it)";
    }
    SwaySession sway;
    TemporaryHome home;
    std::filesystem::create_directories(home / "data" / "Orvex2");
    writeFileAtomically(home / "data" / "Orvex2" / "DataStore.json", kChordDocument);
    PipedProcess daemon(ORVEXD_PATH, {}, sessionEnvironment(home, sway, ""));
    const auto first = daemon.readStderrLine();
    ASSERT_TRUE(first);
    EXPECT_THAT(*first, HasSubstr("keyboard tap (sway IPC bindings),"));
    ASSERT_TRUE(daemon.waitForStderrContaining("[Activity] Engine: Started"));
    ASSERT_EQ(sway.runClient({"wtype", "-M", "ctrl", "-M", "alt", "k", "-m", "alt", "-m", "ctrl"}),
              0);
    ASSERT_TRUE(daemon.waitForStderrContaining("[Activity] Chord: Triggered"));

    daemon.sendSignal(SIGTERM);
    EXPECT_EQ(daemon.wait(), 0);
    // The daemon took its bindings with it: the chord is the applications' again.
    EXPECT_THAT(sway.swaymsg({"unbindcode Ctrl+Mod1+45"}), HasSubstr("\"success\": false"));
}

// Control+Option+K, then G (virtual key 5), with a pause long enough that the test never waits
// for it to run out.
constexpr const char* kSequenceDocument = R"({
  "actions": [{"id": 1, "name": "Wait", "pluginClass": "PauseShortcut",
               "params": {"actionType": 0, "seconds": 0}}],
  "shortcuts": [{"id": 1, "name": "Sequence", "actions": [{"id": 1}],
                 "launchers": [{"id": 1, "isEnabled": true}]}],
  "launchers": [{"id": 1, "name": "Keys",
                 "trigger": {"type": "hotkey", "keycode": 40, "modifiers": 786432,
                             "secondKeycode": 5, "secondModifiers": 0, "sequenceTimeout": 60}}],
  "nextIDs": {"actions": 2, "shortcuts": 2, "launchers": 2}
})";

TEST(OrvexdSwayTest, AKeySequenceTypedInSwayFiresItsShortcutAndGivesTheKeysBack) {
    if (const auto missing = SwaySession::missingTool()) {
        GTEST_SKIP() << *missing << " is not installed (scripts/install-deps.sh installs it)";
    }
    SwaySession sway;
    TemporaryHome home;
    std::filesystem::create_directories(home / "data" / "Orvex2");
    writeFileAtomically(home / "data" / "Orvex2" / "DataStore.json", kSequenceDocument);
    PipedProcess daemon(ORVEXD_PATH, {}, sessionEnvironment(home, sway, ""));
    ASSERT_TRUE(daemon.waitForStderrContaining("[Activity] Engine: Started"));
    ASSERT_EQ(sway.runClient({"wtype", "-M", "ctrl", "-M", "alt", "k", "-m", "alt", "-m", "ctrl"}),
              0);
    // sway waits for the rest of the sequence in the daemon's mode before G is typed, and is
    // back in its default mode once the sequence fired.
    const auto waitForMode = [&sway](const std::string& name) {
        return testing::pollUntil([&] {
            return sway.swaymsg({"-t", "get_binding_state"}).find('"' + name + '"') !=
                   std::string::npos;
        });
    };
    ASSERT_TRUE(waitForMode("orvex-sequence"));
    ASSERT_EQ(sway.runClient({"wtype", "g"}), 0);
    ASSERT_TRUE(daemon.waitForStderrContaining("[Activity] Sequence: Triggered"));
    EXPECT_TRUE(waitForMode("default"));

    daemon.sendSignal(SIGTERM);
    EXPECT_EQ(daemon.wait(), 0);
}

// A shortcut fired whenever the terminal foot comes to the front.
constexpr const char* kFrontDocument = R"({
  "actions": [{"id": 1, "name": "Wait", "pluginClass": "PauseShortcut",
               "params": {"actionType": 0, "seconds": 0}}],
  "shortcuts": [{"id": 1, "name": "Front", "actions": [{"id": 1}],
                 "launchers": [{"id": 1, "isEnabled": true}]}],
  "launchers": [{"id": 1, "name": "Terminal in front",
                 "trigger": {"type": "application", "event": 2, "applicationPath": "foot"}}],
  "nextIDs": {"actions": 2, "shortcuts": 2, "launchers": 2}
})";

TEST(OrvexdSwayTest, AnApplicationComingToTheFrontInSwayFiresItsLauncher) {
    if (const auto missing = SwaySession::missingTool({"foot"})) {
        GTEST_SKIP() << *missing << " is not installed (scripts/install-deps.sh installs it)";
    }
    SwaySession sway;
    TemporaryHome home;
    std::filesystem::create_directories(home / "data" / "Orvex2");
    writeFileAtomically(home / "data" / "Orvex2" / "DataStore.json", kFrontDocument);
    PipedProcess daemon(ORVEXD_PATH, {}, sessionEnvironment(home, sway, ""));
    ASSERT_TRUE(daemon.waitForStderrContaining("[Activity] Engine: Started"));
    const auto terminal = sway.startClient({"foot", "sleep", "60"});
    ASSERT_TRUE(daemon.waitForStderrContaining("[Activity] Front: Triggered"));

    daemon.sendSignal(SIGTERM);
    EXPECT_EQ(daemon.wait(), 0);
}

}  // namespace
}  // namespace orvex
