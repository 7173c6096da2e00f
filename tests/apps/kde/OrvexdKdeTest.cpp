// orvexd in a KDE Plasma session, on a real headless KWin: its status table is true there, and a
// hotkey typed in the session fires a shortcut that types into the focused window.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <nlohmann/json.hpp>

#include "apps/ChordDocument.h"
#include "base/AtomicFile.h"
#include "support/KwinSession.h"
#include "support/OrvexCommand.h"
#include "support/TemporaryHome.h"

namespace orvex {
namespace {

using ::testing::HasSubstr;
using testing::KwinSession;
using testing::PipedProcess;
using testing::TemporaryHome;
using testing::waitForLine;

nlohmann::json service(const nlohmann::json& status, const std::string& name) {
    for (const auto& entry : status.at("services")) {
        if (entry.value("service", "") == name) {
            return entry;
        }
    }
    return nullptr;
}

TEST(OrvexdKdeTest, InAPlasmaSessionAHotkeyTypesIntoTheFocusedWindowAndTheTableSaysSo) {
    if (const auto missing = KwinSession::missingTool()) {
        GTEST_SKIP() << *missing << " is not installed (scripts/install-deps.sh installs it)";
    }
    // orvexd's desktop entry asks KWin for fake input, the clipboard and screenshots, as the
    // package's does.
    KwinSession kwin({ORVEXD_PATH, ORVEX_KWIN_INPUT_TOOL});
    TemporaryHome home;
    std::filesystem::create_directories(home / "data" / "Orvex2");
    writeFileAtomically(home / "data" / "Orvex2" / "DataStore.json", testing::kTypingDocument);
    kwin.handToSessionUser(home.root());
    const auto variables = testing::environmentFor(home);

    auto window = kwin.startClient({ORVEX_KDE_TEST_WINDOW});
    // Keys go to the window once KWin has given it the keyboard.
    ASSERT_TRUE(waitForLine(*window, "active"));
    auto daemon = kwin.startClient({ORVEXD_PATH}, variables);
    // KWin reads a program's whole executable before it answers each of its connections: for
    // the daemon's sanitized debug build (hundreds of megabytes) that takes seconds a connection.
    const auto first =
        daemon->waitForStderrContaining("Running on the linux desktop: ", std::chrono::minutes(3));
    ASSERT_TRUE(first);
    EXPECT_THAT(*first, HasSubstr("keyboard tap (KDE global shortcuts (kglobalaccel)),"));
    EXPECT_THAT(*first, HasSubstr("input (KWin fake input),"));
    ASSERT_TRUE(daemon->waitForStderrContaining("[Activity] Engine: Started"));

    auto statusCommand = kwin.startClient({ORVEX_PATH, "status", "--json"}, variables);
    statusCommand->closeStdin();
    std::string json;
    while (const auto line = statusCommand->readStdoutLine()) {
        json += *line + "\n";
    }
    ASSERT_EQ(statusCommand->wait(), 0);
    const nlohmann::json status = nlohmann::json::parse(json);
    EXPECT_EQ(status["session"], "a Wayland session of KDE Plasma (KWin)");
    for (const auto& [name, mechanism] :
         std::map<std::string, std::string>{{"keyboard tap", "KDE global shortcuts (kglobalaccel)"},
                                            {"input", "KWin fake input"},
                                            {"workspace", "KWin script over D-Bus"},
                                            {"windows", "KWin script over D-Bus"},
                                            {"screen capture", "KWin ScreenShot2"},
                                            {"pasteboard", "Wayland data-control"}}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(service(status, name)["mechanism"], mechanism);
        EXPECT_EQ(service(status, name)["state"], "available");
    }

    // The chord stays held while orvexd types, as a user's hand rests on it: the text still
    // arrives as typed, not as Control+Option chords.
    ASSERT_EQ(
        kwin.runClient({ORVEX_KWIN_INPUT_TOOL, "down:40:786432", "wait:1500", "up:40:786432"}), 0);
    ASSERT_TRUE(daemon->waitForStderrContaining("[Activity] Typist: Triggered"));
    EXPECT_TRUE(waitForLine(*window, "text typed by orvexd"));

    daemon->sendSignal(SIGTERM);
    EXPECT_EQ(daemon->wait(), 0);
}

}  // namespace
}  // namespace orvex
