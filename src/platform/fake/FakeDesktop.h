#pragma once

#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "base/RunLoop.h"
#include "platform/Accessibility.h"
#include "platform/AlertPresenter.h"
#include "platform/ClockEvents.h"
#include "platform/CloudContainer.h"
#include "platform/InputSynthesizer.h"
#include "platform/KeyboardTap.h"
#include "platform/LogStore.h"
#include "platform/NetworkEvents.h"
#include "platform/PanelHost.h"
#include "platform/Pasteboard.h"
#include "platform/Platform.h"
#include "platform/PowerEvents.h"
#include "platform/ScreenCapture.h"
#include "platform/ScriptRunner.h"
#include "platform/SecretStore.h"
#include "platform/SpeechRecognizer.h"
#include "platform/SpeechSynthesizer.h"
#include "platform/UserDefaults.h"
#include "platform/WindowServer.h"
#include "platform/Workspace.h"
#include "platform/fake/FakeJournal.h"

namespace orvex::fake {

// The permissions a user grants an automation program, each of which the desktop can give or take
// away at any moment.
enum class Permission {
    accessibility,    // reading other interfaces, posting input, installing an active key tap
    inputMonitoring,  // seeing the keyboard at all
    screenRecording,
    microphone,
    speechRecognition,
};

struct FakeApplication {
    std::string name{};
    std::optional<std::string> bundleIdentifier{};
    // Its desktop entry file (ending in ".desktop"), or else its program file.
    std::optional<std::string> path{};
    ActivationPolicy activationPolicy = ActivationPolicy::regular;
    // The classes its windows carry, as a real application's WM_CLASS.
    std::vector<std::string> windowClasses{};
};

struct FakeWindow {
    int32_t ownerPid = 0;
    std::optional<std::string> title{};
    Rect frame{};
    int layer = 0;
    // What the window looks like in captures: one colour, 0xRRGGBBAA.
    uint32_t color = 0x808080FF;
    bool isModalDialog = false;
};

struct FakeElement {
    std::string role{};
    std::optional<std::string> subrole{};
    std::optional<std::string> roleDescription{};
    std::optional<std::string> title{};
    std::optional<std::string> value{};
    std::optional<std::string> description{};
    std::optional<std::string> identifier{};
    std::optional<std::string> help{};
    std::optional<Rect> frame{};
    std::vector<std::string> actions{};
    bool enabled = true;
    std::map<std::string, nlohmann::json> attributes{};
};

struct FakePanel {
    PanelId id = 0;
    PanelOptions options{};
    PanelContent content{};
    Rect frame{};
    bool isVisible = false;
    bool isClosed = false;
};

// A simulated desktop: running applications and the front one, windows and their accessibility
// trees, the keyboard and its held keys, the pointer, the clipboard, permissions, alerts waiting
// for an answer, palette panels, speech, the synced folder, the system log, scripts and the user's
// defaults. Its Platform's services all read and write this one state; tests and simulations drive
// it as a user would (press keys, switch applications, answer alerts, grant permissions) and read
// back from its journal everything the services were asked to do.
//
// Safe from any thread. Events reach the services' consumers only through the run loop given at
// creation, in the order the desktop produced them, never inside the call that caused them.
class FakeDesktop : public std::enable_shared_from_this<FakeDesktop> {
  public:
    static std::shared_ptr<FakeDesktop> create(RunLoop& loop);

    // The services wired to this desktop ("fake"); the same objects while any of them lives.
    Platform platform();
    RunLoop& loop() const { return loop_; }
    FakeJournal& journal() { return journal_; }
    std::vector<std::string> journalLines() const { return journal_.lines(); }

    // Permissions: all granted at creation.
    void setPermission(Permission permission, bool granted);
    bool hasPermission(Permission permission) const;

    // Keyboard. Key events carry the modifier flags held when they happen; setModifierFlags
    // presses and releases modifier keys one by one (a flags-changed event each) until the given
    // flags are held.
    void setModifierFlags(uint64_t flags);
    void keyDown(int64_t keyCode);
    void keyUp(int64_t keyCode);
    // Another key down of a held key, as the keyboard repeats it.
    void autorepeat(int64_t keyCode);
    // Modifiers down, key down, key up, modifiers back to what they were.
    void pressChord(int64_t keyCode, uint64_t flags);
    // The system switches the tap off, as it does after a slow callback or on secure input.
    void disableKeyboardTap(TapDisabledReason reason);
    uint64_t modifierFlags() const;
    std::set<int64_t> heldKeys() const;
    bool isKeyboardTapInstalled() const;
    bool isKeyboardTapEnabled() const;
    // What became of each key event so far, in delivery order.
    std::vector<KeyOutcome> keyOutcomes() const;
    // The strokes the consumer last said it may swallow. The simulated tap sees every key, so
    // they only tell tests what a grab-based desktop would take.
    SwallowableStrokes swallowableStrokes() const;

    // Pointer.
    void movePointer(Point location);
    Point pointerLocation() const;

    // Applications. Installed applications are the ones openApplication can start.
    void installApplication(const FakeApplication& application);
    // Starts an application as the user would; returns its process identifier.
    int32_t launchApplication(const FakeApplication& application, bool activate = true);
    // Ends an application; when it was in front, the application active before it comes forward.
    bool quitApplication(int32_t pid);
    // The user brings an application to the front (nothing happens when it already is).
    bool activateApplication(int32_t pid);
    std::optional<int32_t> pidOfApplication(const std::string& name) const;
    std::vector<RunningApplication> runningApplications() const;
    std::optional<RunningApplication> frontmostApplication() const;

    // System events.
    void sleep();
    void wake();
    void powerOff();
    void changeNetworkConfiguration();
    // The user set the machine's clock: a test moves its manual clock first, then calls this.
    void clockWasSet();
    // The machine moved to another time zone (an Olson name); the desktop only reports it.
    void changeTimeZone(const std::string& zoneID);

    // Clipboard, as the user or another application changes it.
    void copyText(const std::string& text);
    // Content that is not text (an image, files), given by its type names.
    void copyNonText(std::vector<std::string> types);
    std::optional<std::string> pasteboardText() const;

    // Alerts. The alert on screen is the first pending one.
    std::vector<AlertRequest> pendingAlerts() const;
    // Answers the alert on screen with a button (or closes it without one); false when none is
    // shown. The answer reaches its presenter on the loop.
    bool answerAlert(std::optional<size_t> buttonIndex);
    // Answers for alerts still to come, used in order as each alert appears.
    void queueAlertAnswers(std::vector<size_t> buttonIndexes);

    // Panels.
    std::vector<FakePanel> panels() const;  // every panel not closed, in creation order
    std::optional<FakePanel> panel(PanelId id) const;
    std::vector<FakePanel> visiblePanels() const;
    // Clicks a button of a visible panel; false when there is no such visible button.
    bool clickPanelButton(PanelId panel, const std::string& identifier);
    // The user clicks the close button of a visible panel.
    bool closePanel(PanelId panel);

    // Screens: one 1440 x 900 main screen with a 25-point menu bar until set.
    void setScreens(std::vector<ScreenInfo> screens);

    // Windows; each gets an "AXWindow" element under its application's element.
    WindowId addWindow(const FakeWindow& window);
    bool removeWindow(WindowId id);
    std::optional<ElementId> windowElement(WindowId id) const;

    // Accessibility trees. Each running application has an "AXApplication" element.
    std::optional<ElementId> applicationElement(int32_t pid) const;
    ElementId addElement(ElementId parent, const FakeElement& element);
    bool removeElement(ElementId id);
    // Gives the element the keyboard focus within its application.
    void setFocusedElement(ElementId id);
    std::optional<FakeElement> elementState(ElementId id) const;

    // Speech.
    void setVoices(std::vector<Voice> voices);
    bool isSpeaking() const;
    void setRecognitionAvailability(RecognitionAvailability availability);
    // What the next recognitions will hear, one per call of recognize.
    void queueRecognizedSpeech(std::string transcription);
    void setAudioInputDevices(std::vector<AudioInputDevice> devices);

    // The synced folder: available when set.
    void setCloudFolder(std::optional<std::filesystem::path> folder);
    // Another machine changed a file in the synced folder.
    void changeCloudFile(const std::string& fileName);

    // The system log.
    void addLogEntry(const LogEntry& entry);
    void setLogStoreAvailable(bool available);

    // The user's defaults as stored.
    std::optional<nlohmann::json> preference(const std::string& key) const;

    // Requests from the desktop's own services. Tests reach them through platform().
    bool installTap(KeyboardTapHandlers handlers);
    void removeTap();
    void setTapEnabled(bool enabled);
    void publishSwallowableStrokes(const SwallowableStrokes& strokes);
    void postKeyEvent(KeyEvent event);
    void typeText(const std::string& text);
    void postMouseEvent(const MouseEvent& event);
    void postScrollEvent(const ScrollEvent& event);
    std::optional<std::string> applicationPath(const std::string& bundleIdentifier) const;
    void openURL(const std::string& url);
    RunningApplication openApplication(const OpenApplicationRequest& request);
    bool requestActivation(int32_t pid);
    bool requestHide(int32_t pid);
    bool requestTermination(int32_t pid, bool force);
    void writePasteboard(const std::string& text);
    int64_t pasteboardChangeCount() const;
    std::vector<std::string> pasteboardTypes() const;
    uint64_t presentAlert(AlertRequest request,
                          std::function<void(const AlertResponse&)> onAnswered);
    // The program takes an alert back: on screen it closes without a button (journaled as
    // answered with none), still waiting it is dropped unseen; either way its callback gets no
    // button. False when the alert was answered already.
    bool dismissAlert(uint64_t alert);
    PanelId createPanel(const PanelOptions& options);
    void setPanelContent(PanelId id, const PanelContent& content);
    void setPanelFrame(PanelId id, const Rect& frame);
    void showPanel(PanelId id);
    void hidePanel(PanelId id);
    void closePanelForOwner(PanelId id);
    std::vector<ScreenInfo> screens() const;
    bool promptForAccessibility();
    AccessibilityElement readElement(ElementId id) const;
    std::vector<ElementId> elementChildren(ElementId id) const;
    std::optional<ElementId> elementParent(ElementId id) const;
    std::optional<ElementId> elementWindow(ElementId id) const;
    std::optional<ElementId> elementAtPoint(Point point) const;
    std::optional<ElementId> focusedElement(std::optional<int32_t> pid) const;
    std::optional<ElementId> menuBar(int32_t pid) const;
    void performElementAction(ElementId id, const std::string& action);
    void setElementAttribute(ElementId id, const std::string& name, const nlohmann::json& value);
    bool requestScreenRecording();
    CapturedImage captureRegion(const Rect& region, const std::string& what);
    CapturedImage captureWindow(WindowId id);
    std::vector<WindowInfo> windows(bool onScreenOnly) const;
    std::optional<WindowInfo> window(WindowId id) const;
    void setWindowFrame(WindowId id, const Rect& frame);
    void raiseWindow(WindowId id);
    void minimizeWindow(WindowId id);
    std::vector<Voice> voices() const;
    void speak(const SpeechRequest& request, std::function<void(bool)> onFinished);
    bool stopSpeaking();
    RecognitionAvailability recognitionAvailability(const std::string& language) const;
    std::vector<AudioInputDevice> audioInputDevices() const;
    void recognize(const RecognitionRequest& request,
                   std::function<void(const RecognitionResult&)> onFinished);
    std::optional<std::filesystem::path> cloudFolder() const;
    void setCloudMonitoring(bool monitoring);
    bool isCloudMonitoring() const;
    std::vector<LogEntry> queryLog(const LogQuery& query) const;
    bool supportsScriptLanguage(const std::string& language) const;
    std::string runScript(const ScriptRequest& request);
    void setPreference(const std::string& key, std::optional<nlohmann::json> value);

  private:
    explicit FakeDesktop(RunLoop& loop);

    struct AppRecord {
        RunningApplication info{};
        ElementId element = 0;
    };
    struct WindowRecord {
        WindowInfo info{};
        uint32_t color = 0;
        ElementId element = 0;
    };
    struct ElementNode {
        FakeElement data;
        int32_t pid = 0;
        ElementId parent = 0;
        std::vector<ElementId> children{};
        std::optional<WindowId> window{};
    };
    struct PendingAlert {
        uint64_t id = 0;
        AlertRequest request{};
        std::function<void(const AlertResponse&)> onAnswered;
    };
    // The services this desktop handed out, held weakly so that dropping the Platform frees them.
    struct Services {
        std::weak_ptr<KeyboardTap> keyboardTap;
        std::weak_ptr<InputSynthesizer> inputSynthesizer;
        std::weak_ptr<Workspace> workspace;
        std::weak_ptr<PowerEvents> powerEvents;
        std::weak_ptr<ClockEvents> clockEvents;
        std::weak_ptr<NetworkEvents> networkEvents;
        std::weak_ptr<Pasteboard> pasteboard;
        std::weak_ptr<AlertPresenter> alertPresenter;
        std::weak_ptr<PanelHost> panelHost;
        std::weak_ptr<Accessibility> accessibility;
        std::weak_ptr<ScreenCapture> screenCapture;
        std::weak_ptr<WindowServer> windowServer;
        std::weak_ptr<SpeechSynthesizer> speechSynthesizer;
        std::weak_ptr<SpeechRecognizer> speechRecognizer;
        std::weak_ptr<SecretStore> secretStore;
        std::weak_ptr<CloudContainer> cloudContainer;
        std::weak_ptr<LogStore> logStore;
        std::weak_ptr<ScriptRunner> scriptRunner;
        std::weak_ptr<UserDefaults> userDefaults;
        std::weak_ptr<Notifier> notifier;
        std::weak_ptr<SoundPlayer> soundPlayer;
        std::weak_ptr<SessionControl> sessionControl;
        std::weak_ptr<FileManager> fileManager;
        std::weak_ptr<SoundOutput> soundOutput;
        std::weak_ptr<PrintService> printService;
        std::weak_ptr<NetworkControl> networkControl;
    };

    // Queues `deliver` for the service on the loop; nothing happens when the service is gone by
    // then. Called with mutex_ held, so that deliveries keep the order of the changes.
    template <typename Service, typename Deliver>
    void deliverLocked(const std::weak_ptr<Service>& service, Deliver deliver) {
        loop_.post([service, deliver = std::move(deliver)] {
            if (auto alive = service.lock()) {
                deliver(*alive);
            }
        });
    }

    void deliverKeyLocked(const KeyEvent& event);
    void setModifierFlagsLocked(uint64_t flags);
    bool isTrustedLocked() const;
    void requireTrustedLocked() const;
    const ElementNode& nodeLocked(ElementId id) const;
    ElementNode& nodeLocked(ElementId id);
    ElementId addElementLocked(ElementId parent, int32_t pid, const FakeElement& element);
    void removeElementLocked(ElementId id);
    AppRecord* appLocked(int32_t pid);
    const AppRecord* appLocked(int32_t pid) const;
    int32_t launchLocked(const FakeApplication& application, bool activate);
    void bringToFrontLocked(int32_t pid);
    void leaveFrontLocked();
    void quitLocked(int32_t pid);
    bool windowVisibleLocked(const WindowRecord& window) const;
    WindowInfo windowInfoLocked(const WindowRecord& window) const;
    WindowRecord* windowLocked(WindowId id);
    void raiseWindowLocked(WindowId id);
    void showFrontAlertLocked();
    void answerFrontAlertLocked(std::optional<size_t> buttonIndex);
    FakePanel* livePanelLocked(PanelId id);

    RunLoop& loop_;
    FakeJournal journal_;
    mutable std::mutex mutex_;
    Services services_;

    std::set<Permission> granted_;
    std::optional<KeyboardTapHandlers> tap_;
    SwallowableStrokes swallowable_;
    bool tapEnabled_ = false;
    uint64_t modifierFlags_ = 0;
    std::set<int64_t> heldKeys_;
    Point pointer_;

    std::vector<FakeApplication> installed_;
    std::vector<AppRecord> apps_;  // in launch order
    std::optional<int32_t> frontPid_;
    std::vector<int32_t> activationOrder_;  // most recently active last
    int32_t nextPid_ = 1001;

    std::optional<std::string> pasteboardText_;
    std::vector<std::string> pasteboardTypes_;
    int64_t pasteboardChangeCount_ = 0;

    std::deque<PendingAlert> alerts_;
    uint64_t nextAlertID_ = 1;
    std::deque<size_t> queuedAlertAnswers_;

    std::map<PanelId, FakePanel> panels_;
    PanelId nextPanelId_ = 1;
    std::vector<ScreenInfo> screens_;

    std::vector<WindowRecord> windows_;  // front to back
    WindowId nextWindowId_ = 100;
    std::map<ElementId, ElementNode> elements_;
    std::map<int32_t, ElementId> focus_;
    ElementId nextElementId_ = 1;

    std::vector<Voice> voices_;
    uint64_t utterance_ = 0;
    std::function<void(bool)> speechFinished_;
    TimerHandle speechTimer_;
    RecognitionAvailability recognitionAvailability_ = RecognitionAvailability::available;
    std::deque<std::string> recognizedSpeech_;
    std::vector<AudioInputDevice> audioDevices_;

    std::optional<std::filesystem::path> cloudFolder_;
    bool cloudMonitoring_ = false;

    std::vector<LogEntry> log_;
    bool logAvailable_ = true;

    std::map<std::string, nlohmann::json> preferences_;
};

// A Platform backed by a fresh simulated desktop, which `desktop` receives when given.
Platform makeFakePlatform(RunLoop& loop, std::shared_ptr<FakeDesktop>* desktop = nullptr);

}  // namespace orvex::fake
