/*
 * Reports whether the desktop abilities that other tools rely on are usable, and tries to obtain
 * one on request. A fixed table supplies the names and advice texts, while the state is read live
 * from the platform services on each call, so nothing here can go stale. Both handlers go through
 * the same granted test, so a check and a request judge a permission alike. A service that was not
 * supplied counts as not granted.
 */
#include "mcp/server/tools/PermissionTool.h"

#include <array>

#include "mcp/protocol/MCPToolArguments.h"
#include "mcp/server/MCPToolResult.h"
#include "mcp/server/tools/ScreenCaptureRequest.h"
#include "platform/Accessibility.h"
#include "platform/DesktopServiceFixes.h"
#include "platform/ScreenCapture.h"
#include "platform/SpeechRecognizer.h"

namespace orvex::mcp {

// Selects the service query in isGranted and the prompt in request; callers name a permission by
// the table's key string instead.
enum class PermissionKind { accessibility, screenRecording, microphone, speechRecognition };

// Holds bare pointers, so the texts must live as long as the static table does.
struct PermissionTool::Entry {
    PermissionKind kind;
    const char* key;
    const char* title;
    const char* usedFor;
    // What the user does here to provide it; no settings pane grants it for one program.
    const char* howToGrant;
    // What it comes down to on this system.
    const char* onThisSystem;
};

namespace {

// Written by hand, not built from the table: a key added or renamed there must be changed here
// too.
constexpr const char* kValidValues =
    "Valid values: accessibility, screen_recording, microphone, speech_recognition";

using Entry = PermissionTool::Entry;

// The table is static, so references and pointers into it stay valid after the call; request
// relies on that. A new permission needs a row, a larger array size and a case in isGranted.
const std::array<PermissionTool::Entry, 4>& entries() {
    static const std::array<PermissionTool::Entry, 4> table{{
        {PermissionKind::accessibility, "accessibility", "Accessibility",
         "Keyboard/mouse control, UI element reading, app control, menu clicking",
         desktop_fixes::kAccessibilityBus,
         "The AT-SPI accessibility bus answers on the session bus: it reads and presses the "
         "interface elements of other applications. Linux asks no per-application consent."},
        {PermissionKind::screenRecording, "screen_recording", "Screen Recording",
         "Screenshots, screen capture", kScreenRecordingOnThisSystem,
         "The X display's pixels can be read. Linux asks no per-application consent."},
        {PermissionKind::microphone, "microphone", "Microphone", "Speech-to-text (listen tool)",
         "Connect a microphone and let this user open it (a PulseAudio or PipeWire session, "
         "or membership of the audio group).",
         "The sound server has an input, or a sound capture device this user may open exists. "
         "Linux asks no per-application consent."},
        {PermissionKind::speechRecognition, "speech_recognition", "Speech Recognition",
         "Speech-to-text (listen tool)",
         "Install the offline recogniser and its English model (the pocketsphinx and "
         "pocketsphinx-en-us packages).",
         "The offline recogniser (pocketsphinx) has its US-English model; nothing leaves the "
         "machine."},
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

// Each case tests the pointer before asking the service, so a missing service yields false instead
// of a crash.
bool PermissionTool::isGranted(const Entry& entry) const {
    switch (entry.kind) {
        case PermissionKind::accessibility:
            return accessibility_ && accessibility_->isTrusted();
        case PermissionKind::screenRecording:
            return screenCapture_ && screenCapture_->isPermitted();
        case PermissionKind::microphone:
            return speechRecognizer_ && speechRecognizer_->isMicrophonePermitted();
        // Only US English is asked about, and any availability other than available counts as not
        // granted.
        case PermissionKind::speechRecognition:
            return speechRecognizer_ &&
                   speechRecognizer_->availability("en-US") == RecognitionAvailability::available;
    }
    return false;
}

// Takes no arguments into account and prompts for nothing; it only reads the state.
nlohmann::json PermissionTool::check(const nlohmann::json&) const {
    nlohmann::json permissions = nlohmann::json::object();
    int granted = 0;
    for (const Entry& entry : entries()) {
        const bool isGranted = this->isGranted(entry);
        granted += isGranted ? 1 : 0;
        nlohmann::json row = {
            {"name", entry.title}, {"granted", isGranted}, {"used_for", entry.usedFor}};
        // Advice is added only to rows that lack the permission, so a granted row has just its
        // name, state and use.
        if (!isGranted) {
            row["how_to_grant"] = entry.howToGrant;
            row["on_this_system"] = entry.onThisSystem;
        }
        permissions[entry.key] = std::move(row);
    }
    // With three rows granted, granted_count is 3, total is 4 and the summary reads "3 of 4
    // permissions granted".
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
    // Keys match exactly, including case: "microphone" is found, "Microphone" is reported as
    // unknown.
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
    // Answering here keeps a permission that is already held from triggering another prompt.
    if (isGranted(*entry)) {
        return MCPToolResult::text(std::string(entry->title) + " permission is already granted.");
    }
    // Where the desktop has a request of its own it is made; the rest only the user can change.
    bool grantedNow = false;
    // Microphone and speech recognition match neither branch, nor does a permission whose service
    // is missing; for these grantedNow stays false and the user gets the advice text.
    if (entry->kind == PermissionKind::accessibility && accessibility_) {
        grantedNow = accessibility_->promptForTrust();
    } else if (entry->kind == PermissionKind::screenRecording && screenCapture_) {
        grantedNow = screenCapture_->requestPermission();
    }
    if (grantedNow) {
        return MCPToolResult::text(std::string(entry->title) + " permission has been granted.");
    }
    // A permission still missing is an ordinary text result, not a failure: the request was valid,
    // and the text tells the user what to do next.
    return MCPToolResult::text(std::string(entry->title) +
                               " permission status: not granted. It cannot be granted from here. " +
                               entry->howToGrant);
}

}  // namespace orvex::mcp
