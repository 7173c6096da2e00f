// orvexd in a GNOME Wayland session, on a real headless Mutter with its own session bus, and
// GSettings' keyfile store in the temporary home. The daemon adds a custom keyboard shortcut for
// its hotkey; running that shortcut's command, as GNOME's settings daemon does on the press, fires
// the shortcut, which types into the focused GTK window through Mutter's remote desktop service;
// the status table says what works and why the rest cannot.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>

#include "apps/ChordDocument.h"
#include "base/AtomicFile.h"
#include "platform/linux/atspi/AccessibilityBus.h"
#include "support/KwinSession.h"
#include "support/MutterSession.h"
#include "support/OrvexCommand.h"
#include "support/TemporaryHome.h"

namespace orvex {
namespace {

using ::testing::HasSubstr;
using testing::MutterSession;
using testing::TemporaryHome;
using testing::waitForLine;

constexpr const char* kListSchema = "org.gnome.settings-daemon.plugins.media-keys";
constexpr const char* kEntrySchema =
    "org.gnome.settings-daemon.plugins.media-keys.custom-keybinding";
// Where the daemon keeps the shortcut of Control+Option+K (virtual key 40, flags 786432).
constexpr const char* kChordPath =
    "/org/gnome/settings-daemon/plugins/media-keys/custom-keybindings/orvex-40-786432/";

nlohmann::json service(const nlohmann::json& status, const std::string& name) {
    for (const auto& entry : status.at("services")) {
        if (entry.value("service", "") == name) {
            return entry;
        }
    }
    return nullptr;
}

TEST(OrvexdGnomeTest, AShortcutsCommandFiresTheHotkeyWhichTypesAndTheTableSaysWhatCannotWork) {
    if (const auto missing = MutterSession::missingTool()) {
        GTEST_SKIP() << *missing << " is not installed (scripts/install-deps.sh installs it)";
    }
    MutterSession mutter;
    TemporaryHome home;
    std::filesystem::create_directories(home / "data" / "Orvex2");
    writeFileAtomically(home / "data" / "Orvex2" / "DataStore.json", testing::kTypingDocument);
    auto session = mutter.environment();
    session["GSETTINGS_BACKEND"] = "keyfile";
    const auto gsettings = [&](std::vector<std::string> arguments) {
        return testing::runCommand("/usr/bin/gsettings", home, arguments, session).out;
    };

    auto window = mutter.startClient({ORVEX_TEST_WINDOW});
    ASSERT_TRUE(waitForLine(*window, "ready"));
    // The session bus starts the accessibility bus on its first request, which takes a while on a
    // busy machine; the daemon is started once it answers, as it does in a desktop session.
    std::optional<std::string> accessibilityProblem = accessibilityBusProblem(mutter.busAddress());
    for (int attempt = 0; attempt < 600 && accessibilityProblem; ++attempt) {
        ::usleep(50000);
        accessibilityProblem = accessibilityBusProblem(mutter.busAddress());
    }
    ASSERT_FALSE(accessibilityProblem) << *accessibilityProblem;
    auto environment = testing::environmentFor(home);
    environment.insert(session.begin(), session.end());
    testing::PipedProcess daemon(ORVEXD_PATH, {}, environment);
    const auto first = daemon.waitForStderrContaining("Running on the linux desktop: ");
    ASSERT_TRUE(first);
    EXPECT_THAT(*first, HasSubstr("keyboard tap (GNOME custom keyboard shortcuts (press only)),"));
    EXPECT_THAT(*first, HasSubstr("input (Mutter remote desktop),"));
    ASSERT_TRUE(daemon.waitForStderrContaining("Session: a Wayland session of GNOME Shell"));
    ASSERT_TRUE(daemon.waitForStderrContaining("[Activity] Engine: Started"));
    // The daemon's virtual keyboard is the seat's keyboard: with it Mutter focuses the window.
    ASSERT_TRUE(waitForLine(*window, "active"));

    // The engine publishes its hotkeys once it has started; the shortcut follows (after the
    // desktop's GlobalShortcuts portal, which the daemon asks first, has said it cannot serve).
    std::string command;
    for (int attempt = 0; attempt < 600 && command.size() <= 2; ++attempt) {
        command = gsettings({"get", std::string(kEntrySchema) + ":" + kChordPath, "command"});
        if (command.size() <= 2) {
            ::usleep(50000);
        }
    }
    EXPECT_EQ(gsettings({"get", kListSchema, "custom-keybindings"}),
              "['" + std::string(kChordPath) + "']");
    EXPECT_EQ(gsettings({"get", std::string(kEntrySchema) + ":" + kChordPath, "binding"}),
              "'<Control><Alt>k'");
    ASSERT_THAT(command, HasSubstr(" hotkey --data-home "));

    // The settings daemon runs the command (a string it splits the way a shell does).
    const testing::CommandResult pressed = testing::runCommand(
        "/bin/sh", home, {"-c", command.substr(1, command.size() - 2)}, session);
    EXPECT_EQ(pressed.status, 0) << pressed.err;
    ASSERT_TRUE(daemon.waitForStderrContaining("[Activity] Typist: Triggered"));
    EXPECT_TRUE(waitForLine(*window, "text typed by orvexd"));
    // A stroke the daemon holds no shortcut for fires nothing, and says so.
    const testing::CommandResult stray =
        testing::runCommand(ORVEX_PATH, home, {"hotkey", "41", "786432"}, session);
    EXPECT_EQ(stray.status, 1);
    EXPECT_THAT(stray.err, HasSubstr("holds no hotkey"));

    const testing::CommandResult json = testing::runCommand(ORVEX_PATH, home, {"status", "--json"});
    ASSERT_EQ(json.status, 0) << json.err;
    const nlohmann::json status = nlohmann::json::parse(json.out);
    EXPECT_EQ(status["session"], "a Wayland session of GNOME Shell");
    EXPECT_EQ(service(status, "keyboard tap")["state"], "available");
    EXPECT_EQ(service(status, "input")["state"], "available");
    EXPECT_EQ(service(status, "workspace")["mechanism"], "AT-SPI window activation");
    EXPECT_EQ(service(status, "workspace")["state"], "available");
    // Whether this machine's bus could start a portal or not, captures go through it.
    EXPECT_EQ(service(status, "screen capture")["mechanism"], "Screenshot portal");
    for (const auto& [name, why] : std::map<std::string, std::string>{
             {"windows", "without a Shell extension"}, {"pasteboard", "no clipboard protocol"}}) {
        SCOPED_TRACE(name);
        EXPECT_NE(service(status, name)["state"], "available");
        EXPECT_THAT(service(status, name).dump(), HasSubstr(why));
    }

    // A daemon that ends takes its shortcuts with it.
    daemon.sendSignal(SIGTERM);
    std::string lastWords;  // what the daemon says while it stops, shown if it stops badly
    while (const auto line = daemon.readStderrLine()) {
        lastWords += *line + "\n";
    }
    EXPECT_EQ(daemon.wait(), 0) << lastWords;
    EXPECT_EQ(gsettings({"get", kListSchema, "custom-keybindings"}), "@as []");
}

}  // namespace
}  // namespace orvex
