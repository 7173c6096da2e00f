#include "mcp/server/tools/PermissionTool.h"

#include <array>

#include "mcp/protocol/MCPToolArguments.h"
#include "mcp/server/MCPToolResult.h"
#include "mcp/server/tools/ScreenCaptureRequest.h"
#include "platform/Accessibility.h"
#include "platform/ScreenCapture.h"
#include "platform/SpeechRecognizer.h"

namespace orvex::mcp {

enum class PermissionKind { accessibility, screenRecording, microphone, speechRecognition };

struct PermissionTool::Entry {
    PermissionKind kind;
    const char* key;
    const char* title;
    const char* usedFor;
    const char* howToGrant;
    // What grants it on this desktop, where no settings pane can be opened for the user.
    const char* onThisSystem;
};

namespace {

constexpr const char* kValidValues =
    "Valid values: accessibility, screen_recording, microphone, speech_recognition";

using Entry = PermissionTool::Entry;

const std::array<PermissionTool::Entry, 4>& entries() {
    static const std::array<PermissionTool::Entry, 4> table{{
        {PermissionKind::accessibility, "accessibility", "Accessibility",
         "Keyboard/mouse control, UI element reading, app control, menu clicking",
         "System Settings → Privacy & Security → Accessibility → Add this application",
         "Turn on the desktop's assistive technologies so that the AT-SPI accessibility bus "
         "runs (for example: gsettings set org.gnome.desktop.interface toolkit-accessibility "
         "true), then log in again."},
        {PermissionKind::screenRecording, "screen_recording", "Screen Recording",
         "Screenshots, screen capture",
         "System Settings → Privacy & Security → Screen Recording → Add this application",
         kScreenRecordingOnThisSystem},
        {PermissionKind::microphone, "microphone", "Microphone", "Speech-to-text (listen tool)",
         "System Settings → Privacy & Security → Microphone → Add this application",
         "Connect a microphone and let this user open it (a PulseAudio or PipeWire session, "
         "or membership of the audio group)."},
        {PermissionKind::speechRecognition, "speech_recognition", "Speech Recognition",
         "Speech-to-text (listen tool)",
         "System Settings → Privacy & Security → Speech Recognition → Add this application",
         "Install the offline recogniser and its English model (the pocketsphinx and "
         "pocketsphinx-en-us packages)."},
    }};
    return table;
}

}  // namespace

PermissionTool::PermissionTool(std::shared_ptr<Accessibility> accessibility,
                               std::shared_ptr<ScreenCapture> screenCapture,
                               std::shared_ptr<SpeechRecognizer> speechRecognizer)
    : accessibility_(std::move(accessibility)),
      screenCapture_(std::move(screenCapture)),
      speechRecognizer_(std::move(speechRecognizer)) {}

bool PermissionTool::isGranted(const Entry& entry) const {
    switch (entry.kind) {
        case PermissionKind::accessibility:
            return accessibility_ && accessibility_->isTrusted();
        case PermissionKind::screenRecording:
            return screenCapture_ && screenCapture_->isPermitted();
        case PermissionKind::microphone:
            return speechRecognizer_ && speechRecognizer_->isMicrophonePermitted();
        case PermissionKind::speechRecognition:
            return speechRecognizer_ &&
                   speechRecognizer_->availability("en-US") == RecognitionAvailability::available;
    }
    return false;
}

nlohmann::json PermissionTool::check(const nlohmann::json&) const {
    nlohmann::json permissions = nlohmann::json::object();
    int granted = 0;
    for (const Entry& entry : entries()) {
        const bool isGranted = this->isGranted(entry);
        granted += isGranted ? 1 : 0;
        nlohmann::json row = {
            {"name", entry.title}, {"granted", isGranted}, {"used_for", entry.usedFor}};
        if (!isGranted) {
            row["how_to_grant"] = entry.howToGrant;
            row["on_this_system"] = entry.onThisSystem;
        }
        permissions[entry.key] = std::move(row);
    }
    return MCPToolResult::jsonText(
        {{"permissions", permissions},
         {"granted_count", granted},
         {"total", entries().size()},
         {"summary", std::to_string(granted) + " of " + std::to_string(entries().size()) +
                         " permissions granted"}},
        "Failed to serialize result");
}

nlohmann::json PermissionTool::request(const nlohmann::json& arguments) const {
    const auto name = MCPToolArguments::string(arguments, "permission");
    if (!name) {
        return MCPToolResult::failure(
            "INVALID_ARGS", std::string("Required parameter: permission. ") + kValidValues);
    }
    const Entry* entry = nullptr;
    for (const Entry& candidate : entries()) {
        if (*name == candidate.key) {
            entry = &candidate;
        }
    }
    if (entry == nullptr) {
        return MCPToolResult::failure("INVALID_ARGS",
                                      "Unknown permission: '" + *name + "'. " + kValidValues);
    }
    if (isGranted(*entry)) {
        return MCPToolResult::text(std::string(entry->title) + " permission is already granted.");
    }
    // Where the desktop has a request of its own it is made; the rest only the user can change.
    bool grantedNow = false;
    if (entry->kind == PermissionKind::accessibility && accessibility_) {
        grantedNow = accessibility_->promptForTrust();
    } else if (entry->kind == PermissionKind::screenRecording && screenCapture_) {
        grantedNow = screenCapture_->requestPermission();
    }
    if (grantedNow) {
        return MCPToolResult::text(std::string(entry->title) + " permission has been granted.");
    }
    return MCPToolResult::text(std::string(entry->title) +
                               " permission status: not granted. It cannot be granted from here. " +
                               entry->onThisSystem);
}

}  // namespace orvex::mcp
