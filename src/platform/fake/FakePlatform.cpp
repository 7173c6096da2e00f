// The services of the simulated desktop: thin views of one FakeDesktop, each implementing one
// interface. All state and behaviour live in the desktop, so every service sees every other's
// effects (an application opened through the workspace owns windows, is frontmost for the
// accessibility focus, and so on).
#include <nlohmann/json.hpp>

#include "platform/fake/FakeDesktop.h"
#include "platform/fake/FakeSessionServices.h"
#include "platform/fake/FakeSystemControls.h"
#include "platform/fake/MemorySecretStore.h"

namespace orvex::fake {
namespace {

using DesktopPtr = std::shared_ptr<FakeDesktop>;

// Forwards to the tap that the desktop keeps. The class has no destructor of its own that calls
// remove(), so a caller who wants the tap gone must call remove() and not rely on dropping this
// object.
class FakeKeyboardTap final : public KeyboardTap {
  public:
    explicit FakeKeyboardTap(DesktopPtr desktop) : desktop_(std::move(desktop)) {}
    bool install(KeyboardTapHandlers handlers) override {
        // The handlers are moved on, so the desktop owns them from here and this object keeps no
        // copy.
        return desktop_->installTap(std::move(handlers));
    }
    void remove() override { desktop_->removeTap(); }
    bool isInstalled() const override { return desktop_->isKeyboardTapInstalled(); }
    void setEnabled(bool enabled) override { desktop_->setTapEnabled(enabled); }
    bool isEnabled() const override { return desktop_->isKeyboardTapEnabled(); }
    void publishSwallowableStrokes(const SwallowableStrokes& strokes) override {
        desktop_->publishSwallowableStrokes(strokes);
    }
    bool isInputMonitoringPermitted() const override {
        // Reads the permission on each call, so a change made on the desktop shows at once.
        // install() doesn't test it here; its result is the desktop's own answer.
        return desktop_->hasPermission(Permission::inputMonitoring);
    }

  private:
    DesktopPtr desktop_;
};

// Posts keys, text, mouse and scroll events straight to the desktop. The methods return nothing,
// so a caller learns through unavailableReason(), and not from the post itself, that input would
// be dropped.
class FakeInputSynthesizer final : public InputSynthesizer {
  public:
    explicit FakeInputSynthesizer(DesktopPtr desktop) : desktop_(std::move(desktop)) {}
    void postKeyEvent(const KeyEvent& event) override { desktop_->postKeyEvent(event); }
    void typeText(const std::string& utf8Text) override { desktop_->typeText(utf8Text); }
    void postMouseEvent(const MouseEvent& event) override { desktop_->postMouseEvent(event); }
    void postScrollEvent(const ScrollEvent& event) override { desktop_->postScrollEvent(event); }
    Point pointerLocation() const override { return desktop_->pointerLocation(); }
    // The simulated desktop's windows take the focus with their application: the front one's
    // names stand for its window's class.
    std::vector<std::string> focusedWindowClass() const override {
        // Stays empty when no application is in front, and also when the front one has neither an
        // identifier nor a name.
        std::vector<std::string> names;
        if (const auto front = desktop_->frontmostApplication()) {
            // The identifier comes before the name: a front application "com.example.notes" called
            // "Notes" gives {"com.example.notes", "Notes"}. The list holds copies of both
            // optionals, and an unset one is skipped, so the result may have a single entry.
            for (const auto& name : {front->bundleIdentifier, front->name}) {
                if (name) {
                    names.push_back(*name);
                }
            }
        }
        return names;
    }

    // The simulated desktop drops posted input while its accessibility permission is off.
    std::optional<std::string> unavailableReason() const override {
        // No reason means that posting works. The permission is looked up each time, so the answer
        // must not be cached across a permission change.
        if (desktop_->hasPermission(Permission::accessibility)) {
            return std::nullopt;
        }
        return "the simulated desktop drops posted input while its accessibility permission is "
               "off";
    }

  private:
    DesktopPtr desktop_;
};

// Answers questions about applications and passes on requests to change them. Applications are
// named by pid once they run; only the path lookup and the open request work without one.
class FakeWorkspace final : public Workspace {
  public:
    explicit FakeWorkspace(DesktopPtr desktop) : desktop_(std::move(desktop)) {}
    std::vector<RunningApplication> runningApplications() const override {
        return desktop_->runningApplications();
    }
    std::optional<RunningApplication> frontmostApplication() const override {
        return desktop_->frontmostApplication();
    }
    std::optional<std::string> applicationPath(const std::string& bundleIdentifier) const override {
        return desktop_->applicationPath(bundleIdentifier);
    }
    void openURL(const std::string& url) override { desktop_->openURL(url); }
    RunningApplication openApplication(const OpenApplicationRequest& request) override {
        return desktop_->openApplication(request);
    }
    // This and the two calls below go to the desktop's request methods and hand back its bool
    // unchanged; this class adds no check that the pid exists.
    bool activate(int32_t pid) override { return desktop_->requestActivation(pid); }
    bool hide(int32_t pid) override { return desktop_->requestHide(pid); }
    bool terminate(int32_t pid, bool force) override {
        return desktop_->requestTermination(pid, force);
    }

  private:
    DesktopPtr desktop_;
};

// Adds nothing to its interface and takes no desktop. It gives std::make_shared in platform() a
// concrete type, which works only while PowerEvents has no pure virtual function left to
// implement; the clock and network classes below depend on the same rule.
class FakePowerEvents final : public PowerEvents {};

class FakeClockEvents final : public ClockEvents {};

class FakeNetworkEvents final : public NetworkEvents {};

// Text and change count both come from the desktop, so a write through one pasteboard object is
// visible to another on the same desktop.
class FakePasteboard final : public Pasteboard {
  public:
    explicit FakePasteboard(DesktopPtr desktop) : desktop_(std::move(desktop)) {}
    std::optional<std::string> readString() const override { return desktop_->pasteboardText(); }
    void writeString(const std::string& text) override { desktop_->writePasteboard(text); }
    int64_t changeCount() const override { return desktop_->pasteboardChangeCount(); }
    std::vector<std::string> availableTypes() const override { return desktop_->pasteboardTypes(); }

  private:
    DesktopPtr desktop_;
};

// Both ways of presenting use the same desktop call and differ only in whether the caller gets the
// alert's id.
class FakeAlertPresenter final : public AlertPresenter {
  public:
    explicit FakeAlertPresenter(DesktopPtr desktop) : desktop_(std::move(desktop)) {}
    void present(const AlertRequest& request,
                 std::function<void(const AlertResponse&)> onAnswered) override {
        // The id that presentAlert() returns is dropped, so an alert shown this way can't be
        // passed to dismiss() by its caller.
        desktop_->presentAlert(request, std::move(onAnswered));
    }
    std::optional<AlertID> presentDismissible(
        const AlertRequest& request,
        std::function<void(const AlertResponse&)> onAnswered) override {
        // The returned id is what dismiss() takes later; the caller has to keep it, since this
        // object remembers none.
        return desktop_->presentAlert(request, std::move(onAnswered));
    }
    void dismiss(AlertID alert) override { desktop_->dismissAlert(alert); }

  private:
    DesktopPtr desktop_;
};

// Panels live in the desktop and are known here only by id. Frame and visibility are read back
// from the desktop on each call, so they include changes that didn't come through this object.
class FakePanelHost final : public PanelHost {
  public:
    explicit FakePanelHost(DesktopPtr desktop) : desktop_(std::move(desktop)) {}
    PanelId createPanel(const PanelOptions& options) override {
        return desktop_->createPanel(options);
    }
    void setContent(PanelId panel, const PanelContent& content) override {
        desktop_->setPanelContent(panel, content);
    }
    void setFrame(PanelId panel, const Rect& frame) override {
        desktop_->setPanelFrame(panel, frame);
    }
    std::optional<Rect> frame(PanelId panel) const override {
        auto found = desktop_->panel(panel);
        // A panel the desktop doesn't know has no frame. The explicit std::optional<Rect> is
        // needed because a bare Rect and std::nullopt have no common type for the conditional.
        return found ? std::optional<Rect>(found->frame) : std::nullopt;
    }
    void show(PanelId panel) override { desktop_->showPanel(panel); }
    void hide(PanelId panel) override { desktop_->hidePanel(panel); }
    bool isVisible(PanelId panel) const override {
        auto found = desktop_->panel(panel);
        // The test of found comes first so that an unknown id reads as not visible and is never
        // dereferenced.
        return found && found->isVisible;
    }
    void close(PanelId panel) override { desktop_->closePanelForOwner(panel); }
    std::vector<ScreenInfo> screens() const override { return desktop_->screens(); }

  private:
    DesktopPtr desktop_;
};

// Elements are handles whose tree, attributes and actions belong to the desktop; this class holds
// no element itself. A walk usually starts at applicationElement(), focusedElement() or
// elementAtPoint() and goes on through children(), parent() and window().
class FakeAccessibility final : public Accessibility {
  public:
    explicit FakeAccessibility(DesktopPtr desktop) : desktop_(std::move(desktop)) {}
    bool isTrusted() const override { return desktop_->hasPermission(Permission::accessibility); }
    bool promptForTrust() override { return desktop_->promptForAccessibility(); }
    std::optional<ElementId> applicationElement(int32_t pid) override {
        // Without the permission the application has no element, whatever the pid. This is the one
        // lookup that tests the permission in this class; the others pass straight on to the
        // desktop.
        if (!isTrusted()) {
            return std::nullopt;
        }
        return desktop_->applicationElement(pid);
    }
    AccessibilityElement element(ElementId element) override {
        return desktop_->readElement(element);
    }
    std::vector<ElementId> children(ElementId element) override {
        return desktop_->elementChildren(element);
    }
    std::optional<ElementId> parent(ElementId element) override {
        return desktop_->elementParent(element);
    }
    std::optional<ElementId> window(ElementId element) override {
        return desktop_->elementWindow(element);
    }
    std::optional<ElementId> elementAtPoint(Point point) override {
        return desktop_->elementAtPoint(point);
    }
    std::optional<ElementId> focusedElement() override {
        // Passing nothing leaves the choice of application to the desktop; the overload below
        // names one by pid.
        return desktop_->focusedElement(std::nullopt);
    }
    std::optional<ElementId> focusedElement(int32_t pid) override {
        return desktop_->focusedElement(pid);
    }
    std::optional<ElementId> menuBar(int32_t pid) override { return desktop_->menuBar(pid); }
    void performAction(ElementId element, const std::string& action) override {
        desktop_->performElementAction(element, action);
    }
    void setValue(ElementId element, const std::string& value) override {
        // Setting the value is a plain attribute write: setValue(e, "hi") reaches the desktop just
        // as setAttribute(e, "AXValue", "hi") does.
        desktop_->setElementAttribute(element, "AXValue", value);
    }
    void setAttribute(ElementId element, const std::string& name,
                      const nlohmann::json& value) override {
        desktop_->setElementAttribute(element, name, value);
    }

  private:
    DesktopPtr desktop_;
};

// Three kinds of capture end in two desktop calls, because the main screen is captured as a region
// with its own label.
class FakeScreenCapture final : public ScreenCapture {
  public:
    explicit FakeScreenCapture(DesktopPtr desktop) : desktop_(std::move(desktop)) {}
    bool isPermitted() const override {
        return desktop_->hasPermission(Permission::screenRecording);
    }
    bool requestPermission() override { return desktop_->requestScreenRecording(); }
    CapturedImage captureMainScreen() override {
        const auto screens = desktop_->screens();
        // The first screen in the desktop's list counts as the main one. The empty test is needed
        // because front() on an empty vector is undefined; with no screens a default Rect is
        // captured instead.
        const Rect frame = screens.empty() ? Rect{} : screens.front().frame;
        return desktop_->captureRegion(frame, "main-screen");
    }
    CapturedImage captureRegion(const Rect& region) override {
        // The label carries the region's description, which tells this capture from one of the
        // main screen even when both cover the same area.
        return desktop_->captureRegion(region, "region " + describe(region));
    }
    CapturedImage captureWindow(uint32_t windowId) override {
        return desktop_->captureWindow(windowId);
    }

  private:
    DesktopPtr desktop_;
};

// Reads and changes windows by id. Its screens() asks the same desktop call as the panel host's,
// so window and panel code work with one screen layout.
class FakeWindowServer final : public WindowServer {
  public:
    explicit FakeWindowServer(DesktopPtr desktop) : desktop_(std::move(desktop)) {}
    std::vector<WindowInfo> windows(bool onScreenOnly) const override {
        return desktop_->windows(onScreenOnly);
    }
    std::optional<WindowInfo> window(WindowId id) const override { return desktop_->window(id); }
    void setFrame(WindowId id, const Rect& frame) override { desktop_->setWindowFrame(id, frame); }
    void raise(WindowId id) override { desktop_->raiseWindow(id); }
    void minimize(WindowId id) override { desktop_->minimizeWindow(id); }
    std::vector<ScreenInfo> screens() const override { return desktop_->screens(); }

  private:
    DesktopPtr desktop_;
};

// Speech belongs to the desktop and not to this object: speak() returns no handle, and
// stopSpeaking() and isSpeaking() take none, so they concern whatever the desktop is saying.
class FakeSpeechSynthesizer final : public SpeechSynthesizer {
  public:
    explicit FakeSpeechSynthesizer(DesktopPtr desktop) : desktop_(std::move(desktop)) {}
    std::vector<Voice> voices() const override { return desktop_->voices(); }
    void speak(const SpeechRequest& request, std::function<void(bool)> onFinished) override {
        // The callback is moved to the desktop, which from then on is the one that can call it.
        desktop_->speak(request, std::move(onFinished));
    }
    bool stopSpeaking() override { return desktop_->stopSpeaking(); }
    bool isSpeaking() const override { return desktop_->isSpeaking(); }

  private:
    DesktopPtr desktop_;
};

// Availability and the microphone permission are separate questions. recognize() consults neither
// here, so a caller who wants to know beforehand has to ask both.
class FakeSpeechRecognizer final : public SpeechRecognizer {
  public:
    explicit FakeSpeechRecognizer(DesktopPtr desktop) : desktop_(std::move(desktop)) {}
    RecognitionAvailability availability(const std::string& language) const override {
        return desktop_->recognitionAvailability(language);
    }
    bool isMicrophonePermitted() const override {
        return desktop_->hasPermission(Permission::microphone);
    }
    std::vector<AudioInputDevice> audioInputDevices() const override {
        return desktop_->audioInputDevices();
    }
    void recognize(const RecognitionRequest& request,
                   std::function<void(const RecognitionResult&)> onFinished) override {
        desktop_->recognize(request, std::move(onFinished));
    }

  private:
    DesktopPtr desktop_;
};

// The container is available exactly when the desktop has a cloud folder set.
class FakeCloudContainer final : public CloudContainer {
  public:
    explicit FakeCloudContainer(DesktopPtr desktop) : desktop_(std::move(desktop)) {}
    bool isAvailable() const override { return desktop_->cloudFolder().has_value(); }
    std::optional<std::filesystem::path> containerPath() const override {
        // This is a second lookup, independent of isAvailable(), and the folder may have changed
        // between the two. Code that needs the path should test this result and not an earlier
        // isAvailable().
        return desktop_->cloudFolder();
    }
    void startMonitoring() override { desktop_->setCloudMonitoring(true); }
    void stopMonitoring() override { desktop_->setCloudMonitoring(false); }
    bool isMonitoring() const override { return desktop_->isCloudMonitoring(); }

  private:
    DesktopPtr desktop_;
};

// Passes the query on whole, so filtering and ordering are up to the desktop.
class FakeLogStore final : public LogStore {
  public:
    explicit FakeLogStore(DesktopPtr desktop) : desktop_(std::move(desktop)) {}
    std::vector<LogEntry> query(const LogQuery& query) override {
        return desktop_->queryLog(query);
    }

  private:
    DesktopPtr desktop_;
};

// run() doesn't ask supportsLanguage() first; how an unsupported language is treated is decided in
// the desktop's runScript().
class FakeScriptRunner final : public ScriptRunner {
  public:
    explicit FakeScriptRunner(DesktopPtr desktop) : desktop_(std::move(desktop)) {}
    bool supportsLanguage(const std::string& language) const override {
        return desktop_->supportsScriptLanguage(language);
    }
    std::string run(const ScriptRequest& request) override { return desktop_->runScript(request); }

  private:
    DesktopPtr desktop_;
};

// Setting and removing share one desktop call, with an empty optional standing for removal.
class FakeUserDefaults final : public UserDefaults {
  public:
    explicit FakeUserDefaults(DesktopPtr desktop) : desktop_(std::move(desktop)) {}
    std::optional<nlohmann::json> value(const std::string& key) const override {
        return desktop_->preference(key);
    }
    void setValue(const std::string& key, const nlohmann::json& value) override {
        desktop_->setPreference(key, value);
    }
    void removeValue(const std::string& key) override {
        // std::nullopt means that the key goes away, which differs from setValue() with a JSON
        // null, where a value is passed.
        desktop_->setPreference(key, std::nullopt);
    }

  private:
    DesktopPtr desktop_;
};

// Returns the service the desktop handed out before, or makes (and remembers) a new one.
template <typename Interface, typename Made, typename... Args>
std::shared_ptr<Interface> reuseOrMake(std::weak_ptr<Interface>& slot, Args&&... args) {
    // The slot is weak because a service holds a strong pointer to its desktop: a strong slot
    // would make a cycle, and neither would ever be freed. lock() takes a strong reference in one
    // step, so a service found alive stays alive for the caller. The caller must hold the
    // desktop's mutex, or two threads could both find the slot empty and make two services.
    if (auto existing = slot.lock()) {
        return existing;
    }
    // Held by a strong pointer from the start: the weak slot alone wouldn't keep the new service
    // alive until it is returned.
    std::shared_ptr<Interface> made = std::make_shared<Made>(std::forward<Args>(args)...);
    slot = made;
    return made;
}

// The same for services made by a factory function.
template <typename Interface, typename Make>
std::shared_ptr<Interface> reuseOr(std::weak_ptr<Interface>& slot, Make make) {
    if (auto existing = slot.lock()) {
        return existing;
    }
    // make() runs only when no live service was found, so a factory with side effects is not
    // called on reuse.
    std::shared_ptr<Interface> made = make();
    slot = made;
    return made;
}

}  // namespace

// Fills a Platform with one service per interface. While somebody still holds a service from an
// earlier call, the same object is returned again; once its last user lets go, the next call makes
// a new one. For services that view the desktop this makes no difference to their state, because
// that stays in the desktop.
Platform FakeDesktop::platform() {
    // Needs a desktop that is already owned by a shared_ptr, otherwise shared_from_this() throws.
    // For the same reason this can't be called from the desktop's constructor.
    const DesktopPtr self = shared_from_this();
    // Held until the end so that the slots are checked and filled as one step. The constructors in
    // this file only store the pointer, so they call nothing on the desktop while the lock is
    // held.
    std::lock_guard lock(mutex_);
    Services& s = services_;
    Platform platform;
    platform.backendName = "fake";
    platform.keyboardTap = reuseOrMake<KeyboardTap, FakeKeyboardTap>(s.keyboardTap, self);
    platform.inputSynthesizer =
        reuseOrMake<InputSynthesizer, FakeInputSynthesizer>(s.inputSynthesizer, self);
    platform.workspace = reuseOrMake<Workspace, FakeWorkspace>(s.workspace, self);
    // The three event sources get no desktop pointer, so holding only one of them doesn't keep the
    // desktop alive, unlike the services made with self.
    platform.powerEvents = reuseOrMake<PowerEvents, FakePowerEvents>(s.powerEvents);
    platform.clockEvents = reuseOrMake<ClockEvents, FakeClockEvents>(s.clockEvents);
    platform.networkEvents = reuseOrMake<NetworkEvents, FakeNetworkEvents>(s.networkEvents);
    platform.pasteboard = reuseOrMake<Pasteboard, FakePasteboard>(s.pasteboard, self);
    platform.alertPresenter =
        reuseOrMake<AlertPresenter, FakeAlertPresenter>(s.alertPresenter, self);
    platform.panelHost = reuseOrMake<PanelHost, FakePanelHost>(s.panelHost, self);
    platform.accessibility = reuseOrMake<Accessibility, FakeAccessibility>(s.accessibility, self);
    platform.screenCapture = reuseOrMake<ScreenCapture, FakeScreenCapture>(s.screenCapture, self);
    platform.windowServer = reuseOrMake<WindowServer, FakeWindowServer>(s.windowServer, self);
    platform.speechSynthesizer =
        reuseOrMake<SpeechSynthesizer, FakeSpeechSynthesizer>(s.speechSynthesizer, self);
    platform.speechRecognizer =
        reuseOrMake<SpeechRecognizer, FakeSpeechRecognizer>(s.speechRecognizer, self);
    // Made without the desktop, so its contents don't come from there: after the last user lets
    // go, the next call constructs a fresh store.
    platform.secretStore = reuseOrMake<SecretStore, MemorySecretStore>(s.secretStore);
    platform.cloudContainer =
        reuseOrMake<CloudContainer, FakeCloudContainer>(s.cloudContainer, self);
    platform.logStore = reuseOrMake<LogStore, FakeLogStore>(s.logStore, self);
    platform.scriptRunner = reuseOrMake<ScriptRunner, FakeScriptRunner>(s.scriptRunner, self);
    platform.userDefaults = reuseOrMake<UserDefaults, FakeUserDefaults>(s.userDefaults, self);
    platform.notifier = s.notifier.lock() ? s.notifier.lock() : makeFakeNotifier(self);
    // Writing the slot back remembers a service that was just made and changes nothing for one
    // that was reused. The sound player and session control below follow the same pattern.
    s.notifier = platform.notifier;
    platform.soundPlayer = s.soundPlayer.lock() ? s.soundPlayer.lock() : makeFakeSoundPlayer(self);
    s.soundPlayer = platform.soundPlayer;
    platform.sessionControl =
        s.sessionControl.lock() ? s.sessionControl.lock() : makeFakeSessionControl(self);
    s.sessionControl = platform.sessionControl;
    // These services come from factory functions, so their concrete classes needn't be known here.
    // Capturing by reference is enough, since reuseOr() calls the lambda, if at all, before it
    // returns.
    platform.fileManager = reuseOr(s.fileManager, [&] { return makeFakeFileManager(self); });
    platform.soundOutput = reuseOr(s.soundOutput, [&] { return makeFakeSoundOutput(self); });
    platform.printService = reuseOr(s.printService, [&] { return makeFakePrintService(self); });
    platform.networkControl =
        reuseOr(s.networkControl, [&] { return makeFakeNetworkControl(self); });
    // The slots are weak, so this Platform and copies of its pointers are what keep the services
    // alive.
    return platform;
}

// Builds a new desktop and its services in one call. The desktop pointer is an optional output: a
// test that wants to steer or inspect the desktop passes one, and null skips it.
Platform makeFakePlatform(RunLoop& loop, std::shared_ptr<FakeDesktop>* desktop) {
    auto created = FakeDesktop::create(loop);
    if (desktop) {
        *desktop = created;
    }
    // The local pointer goes away on return, but the services hold the desktop too, so it lives as
    // long as one of those does, even when the caller didn't ask for it.
    return created->platform();
}

}  // namespace orvex::fake
