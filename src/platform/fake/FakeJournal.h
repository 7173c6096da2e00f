#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "platform/AlertPresenter.h"
#include "platform/Geometry.h"
#include "platform/InputSynthesizer.h"
#include "platform/KeyEvent.h"
#include "platform/PanelHost.h"
#include "platform/ScriptRunner.h"
#include "platform/SpeechSynthesizer.h"
#include "platform/Workspace.h"

namespace orvex::fake {

// What became of a key event that reached the session.
enum class KeyOutcome {
    swallowed,  // the tap kept it from every application
    passed,     // the tap let it through to the front application
    untapped,   // no enabled tap saw it
};

// The records of the simulated desktop's journal: one per thing the desktop was asked to do, and
// one per key event it delivered, so that a test can read back everything in the order it
// happened.
namespace journal {

struct KeyDelivered {
    KeyEvent event;
    KeyOutcome outcome;
};
struct KeyPosted {
    KeyEvent event;
};
struct MousePosted {
    MouseEvent event;
};
struct ScrollPosted {
    ScrollEvent event;
};
struct TextTyped {
    std::string text;
};
// Synthetic input the system dropped because the process may not control the computer.
struct InputDropped {
    std::string what;
};
struct PasteboardWritten {
    std::string text;
};
struct URLOpened {
    std::string url;
};
struct ApplicationOpened {
    OpenApplicationRequest request;
    int32_t pid;
    bool wasRunning;
};
struct ApplicationActivationRequested {
    int32_t pid;
};
struct ApplicationHideRequested {
    int32_t pid;
};
struct ApplicationTerminationRequested {
    int32_t pid;
    bool force;
};
struct AlertShown {
    AlertRequest request;
};
struct AlertAnswered {
    AlertRequest request;
    AlertResponse response;
};
struct PanelCreated {
    PanelId panel;
    PanelOptions options;
};
struct PanelContentSet {
    PanelId panel;
    PanelContent content;
};
struct PanelFrameSet {
    PanelId panel;
    Rect frame;
};
struct PanelShown {
    PanelId panel;
    Rect frame;
};
struct PanelHidden {
    PanelId panel;
};
struct PanelClosed {
    PanelId panel;
};
struct AccessibilityPrompted {};
struct ScreenRecordingRequested {};
struct ElementActionPerformed {
    uint64_t element;
    std::string action;
};
struct ElementAttributeSet {
    uint64_t element;
    std::string attribute;
    nlohmann::json value;
};
struct ScreenCaptured {
    std::string what;
};
struct WindowFrameSet {
    uint32_t window;
    Rect frame;
};
struct WindowRaised {
    uint32_t window;
};
struct WindowMinimized {
    uint32_t window;
};
struct SpeechStarted {
    SpeechRequest request;
};
struct SpeechEnded {
    bool finished;
};
struct RecognitionStarted {
    std::string language;
};
struct ScriptRun {
    ScriptRequest request;
};
struct PreferenceWritten {
    std::string key;
    std::optional<nlohmann::json> value;  // nothing when removed
};
struct CloudMonitoringChanged {
    bool monitoring;
};
// A request to one of the session's smaller services (notifications, sounds, the file manager,
// the session's power and lock): the request's name ("notificationPosted") and its fields.
struct SessionRequest {
    std::string request;
    nlohmann::json details;
};

}  // namespace journal

using JournalEntry = std::variant<
    journal::KeyDelivered, journal::KeyPosted, journal::MousePosted, journal::ScrollPosted,
    journal::TextTyped, journal::InputDropped, journal::PasteboardWritten, journal::URLOpened,
    journal::ApplicationOpened, journal::ApplicationActivationRequested,
    journal::ApplicationHideRequested, journal::ApplicationTerminationRequested,
    journal::AlertShown, journal::AlertAnswered, journal::PanelCreated, journal::PanelContentSet,
    journal::PanelFrameSet, journal::PanelShown, journal::PanelHidden, journal::PanelClosed,
    journal::AccessibilityPrompted, journal::ScreenRecordingRequested,
    journal::ElementActionPerformed, journal::ElementAttributeSet, journal::ScreenCaptured,
    journal::WindowFrameSet, journal::WindowRaised, journal::WindowMinimized,
    journal::SpeechStarted, journal::SpeechEnded, journal::RecognitionStarted, journal::ScriptRun,
    journal::PreferenceWritten, journal::CloudMonitoringChanged, journal::SessionRequest>;

const char* toString(KeyOutcome outcome);
// One line per record ("key keyDown 40 flags=0x100000 swallowed", "open-url https://x.org"),
// stable across runs, for snapshot-style assertions.
std::string describe(const JournalEntry& entry);
// The record as a JSON object: "request" names its kind ("urlOpened", "panelShown"...) and the
// other members carry its fields, for simulations that print what the desktop was asked.
nlohmann::json toJSON(const JournalEntry& entry);

// The ordered record of a simulated desktop. Safe from any thread.
class FakeJournal {
  public:
    void append(JournalEntry entry);
    std::vector<JournalEntry> entries() const;
    std::vector<std::string> lines() const;
    void clear();
    // Called with each record as it is appended, on the appending thread, so that a simulation
    // can print the desktop's requests in the order they happen. The desktop may hold its own
    // lock while appending: the observer must not call back into the desktop.
    void setObserver(std::function<void(const JournalEntry&)> observer);
    // A journal that only feeds its observer keeps nothing (a long simulation would otherwise
    // hold every record to the end); entries() and lines() then stay empty.
    void setKeepsRecords(bool keeps);

    // The records of one kind, in order: journal.of<journal::URLOpened>().
    template <typename Record>
    std::vector<Record> of() const {
        std::vector<Record> found;
        std::lock_guard lock(mutex_);
        for (const JournalEntry& entry : entries_) {
            if (const auto* record = std::get_if<Record>(&entry)) {
                found.push_back(*record);
            }
        }
        return found;
    }

  private:
    mutable std::mutex mutex_;
    std::vector<JournalEntry> entries_;
    std::function<void(const JournalEntry&)> observer_;
    bool keepsRecords_ = true;
};

}  // namespace orvex::fake
