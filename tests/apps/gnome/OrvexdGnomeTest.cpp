// orvexd in a GNOME Wayland session: on a session bus of the test's own, where the test owns GNOME
// Shell's name, with GSettings' keyfile store in the temporary home. The daemon adds a custom
// keyboard shortcut for its hotkey; running that shortcut's command, as GNOME's settings daemon
// would on the press, fires the shortcut; the status table says what works and what cannot.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <systemd/sd-bus.h>

#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>

#include "apps/ChordDocument.h"
#include "base/AtomicFile.h"
#include "support/OrvexCommand.h"
#include "support/PrivateBus.h"
#include "support/TemporaryHome.h"

namespace orvex {
namespace {

using ::testing::HasSubstr;
using testing::PipedProcess;
using testing::PrivateBus;
using testing::TemporaryHome;

constexpr const char* kListSchema = "org.gnome.settings-daemon.plugins.media-keys";
constexpr const char* kEntrySchema =
    "org.gnome.settings-daemon.plugins.media-keys.custom-keybinding";
// Where the daemon keeps the shortcut of Control+Option+K (virtual key 40, flags 786432).
constexpr const char* kChordPath =
    "/org/gnome/settings-daemon/plugins/media-keys/custom-keybindings/orvex-40-786432/";

// Owns a well-known name on the bus while it lives, as GNOME Shell owns its own.
class NameOwner {
  public:
    NameOwner(const std::string& address, const char* name) {
        if (sd_bus_new(&bus_) < 0 || sd_bus_set_address(bus_, address.c_str()) < 0 ||
            sd_bus_set_bus_client(bus_, 1) < 0 || sd_bus_start(bus_) < 0 ||
            sd_bus_request_name(bus_, name, 0) < 0) {
            throw std::runtime_error(std::string("could not own ") + name);
        }
    }
    ~NameOwner() { sd_bus_flush_close_unref(bus_); }

  private:
    sd_bus* bus_ = nullptr;
};

nlohmann::json service(const nlohmann::json& status, const std::string& name) {
    for (const auto& entry : status.at("services")) {
        if (entry.value("service", "") == name) {
            return entry;
        }
    }
    return nullptr;
}

TEST(OrvexdGnomeTest, AGnomeShortcutsCommandFiresTheHotkeyAndTheTableSaysWhatCannotWork) {
    if (!PrivateBus::isInstalled() || !std::filesystem::exists("/usr/bin/gsettings")) {
        GTEST_SKIP()
            << "dbus-daemon or gsettings is missing (scripts/install-deps.sh installs them)";
    }
    PrivateBus bus;
    NameOwner shell(bus.address(), "org.gnome.Shell");
    TemporaryHome home;
    std::filesystem::create_directories(home / "data" / "Orvex2");
    writeFileAtomically(home / "data" / "Orvex2" / "DataStore.json", testing::kChordDocument);
    const std::map<std::string, std::string> session = {
        {"DBUS_SESSION_BUS_ADDRESS", bus.address()},
        {"XDG_SESSION_TYPE", "wayland"},
        {"WAYLAND_DISPLAY", (home / "no-compositor").string()},
        {"DISPLAY", ":9999"},
        {"GSETTINGS_BACKEND", "keyfile"}};
    auto environment = testing::environmentFor(home);
    environment.insert(session.begin(), session.end());
    const auto gsettings = [&](std::vector<std::string> arguments) {
        return testing::runCommand("/usr/bin/gsettings", home, arguments, session).out;
    };

    PipedProcess daemon(ORVEXD_PATH, {}, environment);
    const auto first = daemon.waitForStderrContaining("Running on the linux desktop: ");
    ASSERT_TRUE(first);
    EXPECT_THAT(*first, HasSubstr("keyboard tap (GNOME custom keyboard shortcuts (press only)),"));
    ASSERT_TRUE(daemon.waitForStderrContaining("Session: a Wayland session of GNOME Shell"));
    ASSERT_TRUE(daemon.waitForStderrContaining("[Activity] Engine: Started"));

    // The engine publishes its hotkeys once it has started; the shortcut follows.
    std::string command;
    for (int attempt = 0; attempt < 100 && command.size() <= 2; ++attempt) {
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

    // The settings daemon runs the command (a string, split the way a shell splits it).
    const std::string unquoted = command.substr(1, command.size() - 2);
    const testing::CommandResult pressed =
        testing::runCommand("/bin/sh", home, {"-c", unquoted}, session);
    EXPECT_EQ(pressed.status, 0) << pressed.err;
    ASSERT_TRUE(daemon.waitForStderrContaining("[Activity] Chord: Triggered"));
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
    for (const auto& [name, why] :
         std::map<std::string, std::string>{{"input", "remote desktop service"},
                                            {"windows", "without a Shell extension"},
                                            {"workspace", "nothing of the front window"},
                                            {"screen capture", "Screenshot portal"},
                                            {"pasteboard", "no clipboard protocol"}}) {
        SCOPED_TRACE(name);
        EXPECT_NE(service(status, name)["state"], "available");
        EXPECT_THAT(service(status, name).dump(), HasSubstr(why));
    }

    // A daemon that ends takes its shortcuts with it.
    daemon.sendSignal(SIGTERM);
    EXPECT_EQ(daemon.wait(), 0);
    EXPECT_EQ(gsettings({"get", kListSchema, "custom-keybindings"}), "@as []");
}

}  // namespace
}  // namespace orvex
