// The GNOME keyboard tap against GSettings' keyfile store in a temporary configuration folder,
// read back with the `gsettings` tool, as GNOME Settings and its settings daemon read them.
#include <gio/gio.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>

#include "base/RunLoop.h"
#include "platform/KeyEvent.h"
#include "platform/linux/gnome/GnomeCustomShortcuts.h"
#include "platform/linux/gnome/GnomeShortcutTap.h"
#include "support/OrvexCommand.h"

namespace orvex {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// GLib reads the configuration folder and picks its settings store once per process: both are
// set before anything here touches GLib. The folder goes when the process ends.
struct ConfigFolder {
    std::filesystem::path path;
    ~ConfigFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
};
const std::filesystem::path& configFolder() {
    static const ConfigFolder folder = [] {
        char pattern[] = "/tmp/orvex-gnome-settings-XXXXXX";
        const std::filesystem::path made = ::mkdtemp(pattern);
        ::setenv("XDG_CONFIG_HOME", made.c_str(), 1);
        ::setenv("GSETTINGS_BACKEND", "keyfile", 1);
        return ConfigFolder{made};
    }();
    return folder.path;
}
const bool kConfigured = !configFolder().empty();

constexpr const char* kListSchema = "org.gnome.settings-daemon.plugins.media-keys";
constexpr const char* kEntrySchema =
    "org.gnome.settings-daemon.plugins.media-keys.custom-keybinding";
constexpr uint64_t kControlOption = KeyFlags::control | KeyFlags::option;
const KeyStroke kChord{KeyCodes::k, kControlOption};  // Control+Option+K
const KeyStroke kLater{0x23 /* p */, kControlOption};
// A shortcut of the user's own, which the tap must leave alone.
const std::string kUsersPath =
    "/org/gnome/settings-daemon/plugins/media-keys/custom-keybindings/custom0/";

// What `gsettings` prints for the key, without its line break.
std::string gsettings(std::vector<std::string> arguments) {
    std::vector<std::string> all = {"/usr/bin/gsettings"};
    all.insert(all.end(), arguments.begin(), arguments.end());
    testing::PipedProcess tool(all.front(), {all.begin() + 1, all.end()}, {});
    tool.closeStdin();
    std::string out;
    while (const auto line = tool.readStdoutLine()) {
        out += *line;
    }
    EXPECT_EQ(tool.wait(), 0) << out;
    return out;
}
std::string listed() {
    return gsettings({"get", kListSchema, "custom-keybindings"});
}
std::string entry(const std::string& path, const std::string& key) {
    return gsettings({"get", std::string(kEntrySchema) + ":" + path, key});
}

// Whether this process's GSettings lists `path` among the custom shortcuts, once the keyfile store
// has read the file again after another program wrote it (a bounded wait for its file monitor;
// dconf, the store of a real session, reads the database on each call).
bool seenInProcess(const std::string& path) {
    GSettings* settings = g_settings_new(kListSchema);
    bool seen = false;
    for (int attempt = 0; attempt < 500 && !seen; ++attempt) {
        while (g_main_context_iteration(nullptr, FALSE)) {
        }
        gchar** values = g_settings_get_strv(settings, "custom-keybindings");
        seen = g_strv_contains(values, path.c_str());
        g_strfreev(values);
        if (!seen) {
            g_usleep(10000);
        }
    }
    g_object_unref(settings);
    return seen;
}

class GnomeShortcutTapTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(kConfigured);
        std::filesystem::remove_all(configFolder() / "glib-2.0");
        // The user's own shortcut, there before Orvex.
        gsettings({"set", std::string(kEntrySchema) + ":" + kUsersPath, "name", "'Terminal'"});
        gsettings({"set", kListSchema, "custom-keybindings", "['" + kUsersPath + "']"});
        ASSERT_TRUE(seenInProcess(kUsersPath));
    }

    std::shared_ptr<gnome::GnomeShortcutTap> connect() {
        std::string why;
        auto made = gnome::GnomeShortcutTap::connect(loop, "/opt/my orvex/orvex",
                                                     "/home/u/.local/share", why);
        EXPECT_TRUE(made) << why;
        return made;
    }

    void install() {
        tap = connect();
        KeyboardTapHandlers handlers;
        handlers.onKeyEvent = [this](const KeyEvent& event) {
            events.push_back(event);
            return true;
        };
        ASSERT_TRUE(tap->install(std::move(handlers)));
    }

    void publish(std::vector<KeyStroke> strokes) {
        SwallowableStrokes published;
        published.firstStrokes = std::make_shared<const std::vector<KeyStroke>>(std::move(strokes));
        tap->publishSwallowableStrokes(published);
    }

    ManualClock clock;
    RunLoop loop{clock};
    std::shared_ptr<gnome::GnomeShortcutTap> tap;
    std::vector<KeyEvent> events;
};

TEST_F(GnomeShortcutTapTest, APublishedChordBecomesANamedShortcutWhoseCommandHandsItBack) {
    install();
    publish({kChord});
    const std::string path = gnome::customShortcutPath(kChord);
    EXPECT_EQ(listed(), "['" + kUsersPath + "', '" + path + "']");
    EXPECT_EQ(entry(path, "name"), "'Orvex hotkey Ctrl+Alt+k'");
    EXPECT_EQ(entry(path, "binding"), "'<Control><Alt>k'");
    EXPECT_EQ(entry(path, "command"),
              "\"'/opt/my orvex/orvex' hotkey --data-home '/home/u/.local/share' 40 786432\"");

    // The settings daemon runs the command, which hands the press over: a tap, down and up.
    EXPECT_TRUE(tap->handOff(kChord));
    EXPECT_EQ(events, (std::vector<KeyEvent>{{KeyEventType::keyDown, KeyCodes::k, kControlOption},
                                             {KeyEventType::keyUp, KeyCodes::k, kControlOption}}));
    // A stroke it holds no shortcut for (a command left from an older document) fires nothing.
    events.clear();
    EXPECT_FALSE(tap->handOff(kLater));
    EXPECT_TRUE(events.empty());
}

TEST_F(GnomeShortcutTapTest, OrvexsShortcutsFollowTheDocumentAndTheTapAndTheUsersStay) {
    install();
    publish({kChord});
    publish({kLater});
    EXPECT_EQ(listed(), "['" + kUsersPath + "', '" + gnome::customShortcutPath(kLater) + "']");
    // The replaced shortcut's settings are gone with it, not left for GNOME Settings to show.
    EXPECT_EQ(entry(gnome::customShortcutPath(kChord), "command"), "''");
    EXPECT_FALSE(tap->handOff(kChord));

    tap->setEnabled(false);
    EXPECT_EQ(listed(), "['" + kUsersPath + "']");
    EXPECT_FALSE(tap->handOff(kLater));
    tap->setEnabled(true);
    EXPECT_THAT(listed(), HasSubstr(gnome::customShortcutPath(kLater)));

    tap.reset();
    EXPECT_EQ(listed(), "['" + kUsersPath + "']");
    EXPECT_EQ(entry(kUsersPath, "name"), "'Terminal'");
}

TEST_F(GnomeShortcutTapTest, ShortcutsAnEarlierRunLeftBehindAreRemovedAtConnect) {
    const std::string stale = gnome::customShortcutPath(kChord);
    gsettings(
        {"set", std::string(kEntrySchema) + ":" + stale, "command", "'orvex hotkey 40 786432'"});
    gsettings(
        {"set", kListSchema, "custom-keybindings", "['" + stale + "', '" + kUsersPath + "']"});
    ASSERT_TRUE(seenInProcess(stale));
    tap = connect();
    EXPECT_EQ(listed(), "['" + kUsersPath + "']");
    EXPECT_EQ(entry(stale, "command"), "''");
}

TEST(GnomeCustomShortcutsTest, OnlyOrvexsPathsNameAStroke) {
    EXPECT_EQ(gnome::strokeOfCustomShortcutPath(gnome::customShortcutPath(kChord)), kChord);
    for (const std::string& path :
         {kUsersPath,
          std::string("/org/gnome/settings-daemon/plugins/media-keys/custom-keybindings/orvex-40/"),
          std::string(
              "/org/gnome/settings-daemon/plugins/media-keys/custom-keybindings/orvex-x-1/"),
          std::string("/elsewhere/orvex-40-786432/")}) {
        SCOPED_TRACE(path);
        EXPECT_FALSE(gnome::strokeOfCustomShortcutPath(path));
    }
    EXPECT_THAT(gnome::handOffCommand("/o", "/it's", kChord), HasSubstr("'/it'\\''s'"));
    EXPECT_THAT(gnome::gnomeAcceleratorOf({1, KeyFlags::shift | KeyFlags::command}, "s"),
                Not(HasSubstr("Control")));
}

}  // namespace
}  // namespace orvex
