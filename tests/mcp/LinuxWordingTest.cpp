#include <gtest/gtest.h>

#include <cctype>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "base/LoopDriver.h"
#include "channels/ChannelManager.h"
#include "engine/DesktopServiceNeeds.h"
#include "links/URLSchemeHandler.h"
#include "mcp/protocol/MCPBridgeToolTable.h"
#include "mcp/server/MCPPermissionSetup.h"
#include "mcp/server/MCPToolDescriptors.h"
#include "mcp/server/tools/InterfaceTargets.h"
#include "mcp/server/tools/PermissionTool.h"
#include "mcp/server/tools/ScreenCaptureRequest.h"
#include "model/KeyCodeMap.h"
#include "persistence/LegacyAppDetector.h"
#include "platform/Accessibility.h"
#include "platform/fake/MemorySecretStore.h"
#include "platform/unavailable/UnavailableServices.h"
#include "plugins/actions/NotOnThisSystemPlugins.h"
#include "triggers/HotkeyManager.h"
#include "triggers/TriggerRuntime.h"

namespace orvex::mcp {
namespace {

using nlohmann::json;

// The places and things of another desktop that no text read here may name: its settings panes,
// sync service, keychain, shell, log store, applications, key glyphs and voices.
struct ForeignWord {
    std::string_view word;
    bool wholeWord = false;  // "Mac", but not "Machine-checkable"
};
constexpr ForeignWord kForeignWords[] = {
    {"System Settings"},
    {"System Preferences"},
    {"Privacy & Security"},
    {"macOS"},
    {"Mac", true},
    {"iCloud"},
    {"Keychain"},
    {"keychain"},
    {"Finder"},
    {"Safari"},
    {"Xcode"},
    {"osascript"},
    {"Apple"},
    {"NSPredicate"},
    {"OSLogStore"},
    {"Quartz"},
    {"/bin/zsh"},
    {"Preferences →"},
    {".app bundle"},
    {"Shortcuts.app"},
    {"Dock"},
    {"Spotlight"},
    {"Catalyst"},
    {"UIKit"},
    {"TCC"},
    {"AirPlay"},
    {"Application Support"},
    {"another Space"},
    {"Samantha"},
    {"⌘"},
    {"⌥"},
    {"⌃"},
    {"⇧"},
    {"⇪"},
    {"↩"},
    {"⌫"},
    {"⎋"},
    {"⇥"},
    {"⌦"},
    {"↖"},
    {"↘"},
    {"⇞"},
    {"⇟"},
};

bool isLetter(char c) {
    return std::isalpha(static_cast<unsigned char>(c)) != 0;
}

// The foreign words in `text`, once the words the row is allowed (the name of an action kind or
// channel that says it is absent here) are taken out.
std::vector<std::string> foreignWordsIn(std::string text, const std::vector<std::string>& allowed) {
    for (const std::string& word : allowed) {
        for (size_t at; (at = text.find(word)) != std::string::npos;) {
            text.erase(at, word.size());
        }
    }
    std::vector<std::string> found;
    for (const ForeignWord& foreign : kForeignWords) {
        for (size_t at = text.find(foreign.word); at != std::string::npos;
             at = text.find(foreign.word, at + 1)) {
            const size_t end = at + foreign.word.size();
            if (!foreign.wholeWord || ((at == 0 || !isLetter(text[at - 1])) &&
                                       (end == text.size() || !isLetter(text[end])))) {
                found.emplace_back(foreign.word);
                break;
            }
        }
    }
    return found;
}

std::string failureMessage(ActionPlugin&& plugin) {
    std::string message;
    plugin.start({}, ActionContext{}, [&message](const PluginResult& result) {
        message = result.as<PluginResult::Failure>()->message;
    });
    return message;
}

std::string setupOutput() {
    // Answers that both fail, so that every line of the setup is written.
    class Missing final : public MCPPermissionRequester {
      public:
        void requestSpeechRecognition(std::function<void(SpeechAuthorization)> done) override {
            done(SpeechAuthorization::denied);
        }
        void requestMicrophone(std::function<void(bool)> done) override { done(false); }
    };
    ManualClock clock;
    RunLoop loop(clock);
    LoopDriver driver(loop, clock);
    std::ostringstream out;
    Missing requester;
    MCPPermissionSetup setup(loop, out, requester, [] {});
    setup.start();
    driver.runUntilIdle();
    return out.str();
}

struct Row {
    std::string where;
    std::string text;
    // What of this system the text must name: its mechanism or its fix.
    std::string names;
    std::vector<std::string> allowed{};
};

std::vector<Row> userFacingTexts() {
    std::vector<Row> rows = {
        {"hotkeys that cannot start", std::string(HotkeyManager::startFailedMessage), "X11"},
        {"hotkeys back", std::string(HotkeyManager::accessibilityGrantedMessage), "keyboard"},
        {"hotkeys back, debug log", std::string(HotkeyManager::recoveredDebugLine), "keyboard"},
        {"a run without input",
         *missingDesktopServiceMessage({.input = true}, {.inputUnavailable = "no X display"}),
         "XTEST"},
        {"a run without the accessibility bus",
         *missingDesktopServiceMessage({.accessibilityBus = true},
                                       {.accessibilityBusAnswers = false}),
         "AT-SPI"},
        {"earlier application, title", LegacyAppDetector::kConflictTitle, "Orvex"},
        {"earlier application", LegacyAppDetector::kConflictText, "activity log"},
        {"editor link",
         URLSchemeHandler::create(std::make_shared<fake::MemorySecretStore>())
             ->handleURL("orvex://editor")
             .text,
         "orvex check"},
        {"a hotkey in logs and answers", KeyCodeMap::chordText(0x05, 0x1F0000),
         "Caps Lock+Ctrl+Alt+Shift+Super+G"},
        {"interface tools without the bus",
         json(*permissionFailure(*unavailableAccessibility("none"))).dump(), "AT-SPI"},
        {"screen capture refused", kScreenRecordingOnThisSystem, "X11"},
        {"iMessage channel", ChannelManager::kIMessageUnavailableReason, "webhook", {"iMessage"}},
        {"AppleScript step", failureMessage(AppleScriptPlugin()), "shell command", {"AppleScript"}},
        {"Shortcuts step", failureMessage(ShortcutsAppPlugin()), "this system"},
        {"orvex mcp --setup", setupOutput(), "pocketsphinx-en-us"},
        {"USB launcher", *TriggerRuntime::unavailableReason(TriggerKind::usb), "USB"},
    };
    PermissionTool permissions(nullptr, nullptr, nullptr);
    rows.push_back({"check_permissions", permissions.check(json::object()).dump(), "AT-SPI"});
    for (const char* permission :
         {"accessibility", "screen_recording", "microphone", "speech_recognition"}) {
        rows.push_back({std::string("request_permission ") + permission,
                        permissions.request({{"permission", permission}}).dump(), "not granted"});
    }
    for (const json* table : {&MCPToolDescriptors::local(), &MCPBridgeToolTable::definitions()}) {
        for (const json& tool : *table) {
            rows.push_back({"tool " + tool["name"].get<std::string>(), tool.dump(), ""});
        }
    }
    for (int64_t keycode = 0; keycode < 128; ++keycode) {
        rows.push_back(
            {"key " + std::to_string(keycode), KeyCodeMap::chordText(keycode, 0x1F0000), "Super+"});
    }
    return rows;
}

TEST(LinuxWordingTest, EveryTextNamesThisSystemsMechanismAndNoOtherSystemsPlace) {
    for (const Row& row : userFacingTexts()) {
        SCOPED_TRACE(row.where);
        EXPECT_EQ(foreignWordsIn(row.text, row.allowed), std::vector<std::string>{}) << row.text;
        EXPECT_NE(row.text.find(row.names), std::string::npos) << row.text;
    }
}

// The check itself finds what it is for, and leaves words that merely contain one alone.
TEST(LinuxWordingTest, ForeignWordsAreFoundWholeAndAllowedNamesAreLeftOut) {
    EXPECT_EQ(foreignWordsIn("grant Accessibility in System Settings on your Mac", {}),
              (std::vector<std::string>{"System Settings", "Mac"}));
    EXPECT_EQ(foreignWordsIn("Machine-checkable; Macro", {}), std::vector<std::string>{});
    EXPECT_EQ(foreignWordsIn("press ⌃⌥E", {}), (std::vector<std::string>{"⌥", "⌃"}));
    EXPECT_EQ(foreignWordsIn("AppleScript is not available", {"AppleScript"}),
              std::vector<std::string>{});
}

}  // namespace
}  // namespace orvex::mcp
