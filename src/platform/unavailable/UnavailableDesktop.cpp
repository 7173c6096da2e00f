// Windows, applications, screens, interface elements, alerts and panels of a machine without a
// desktop to drive.
#include "platform/Accessibility.h"
#include "platform/AlertButtons.h"
#include "platform/AlertPresenter.h"
#include "platform/PanelHost.h"
#include "platform/ScreenCapture.h"
#include "platform/WindowServer.h"
#include "platform/Workspace.h"
#include "platform/unavailable/UnavailableServices.h"

namespace orvex {
namespace {

// Each class here implements one desktop service for a machine that cannot provide it, and the
// factories at the end hand it out behind its interface. Most take a reason string at
// construction, keep it unchanged, and throw it from a private fail() in the service's own error
// type. Queries that can express absence mostly answer empty, null or false, while requests that
// would change the desktop throw or return false. Alerts take another path: the answer is worked
// out at once and delivered through the main loop. The panel host neither throws nor keeps a
// reason.
class UnavailableWorkspace final : public Workspace {
  public:
    explicit UnavailableWorkspace(std::string reason) : reason_(std::move(reason)) {}
    std::vector<RunningApplication> runningApplications() const override { return {}; }
    std::optional<RunningApplication> frontmostApplication() const override { return std::nullopt; }
    std::optional<std::string> applicationPath(const std::string&) const override {
        return std::nullopt;
    }
    // With no return value, an exception is the only way to tell the caller that nothing was
    // opened.
    void openURL(const std::string&) override { fail(); }
    RunningApplication openApplication(const OpenApplicationRequest&) override { fail(); }
    // These three report refusal through their result, so callers must check the bool; unlike
    // openURL() and openApplication(), they do not throw the reason.
    bool activate(int32_t) override { return false; }
    bool hide(int32_t) override { return false; }
    bool terminate(int32_t, bool) override { return false; }

  private:
    // Marked noreturn so that value-returning methods such as openApplication() can consist of
    // this call alone, without a return statement.
    [[noreturn]] void fail() const {
        throw WorkspaceError(WorkspaceError::Kind::unavailable, reason_);
    }
    std::string reason_;
};

class UnavailableWindowServer final : public WindowServer {
  public:
    explicit UnavailableWindowServer(std::string reason) : reason_(std::move(reason)) {}
    std::vector<WindowInfo> windows(bool) const override { return {}; }
    // Answers as for a window that does not exist, whatever the id; only the three changing calls
    // below throw.
    std::optional<WindowInfo> window(WindowId) const override { return std::nullopt; }
    void setFrame(WindowId, const Rect&) override { fail(); }
    void raise(WindowId) override { fail(); }
    void minimize(WindowId) override { fail(); }
    std::vector<ScreenInfo> screens() const override { return {}; }

  private:
    [[noreturn]] void fail() const {
        throw WindowServerError(WindowServerError::Kind::unavailable, reason_);
    }
    std::string reason_;
};

// Capturing is refused as it is without the permission, so the tools give their permission texts.
class UnavailableScreenCapture final : public ScreenCapture {
  public:
    explicit UnavailableScreenCapture(std::string reason) : reason_(std::move(reason)) {}
    // Both permission calls answer false, so asking for the permission never changes what a later
    // isPermitted() says.
    bool isPermitted() const override { return false; }
    bool requestPermission() override { return false; }
    CapturedImage captureMainScreen() override { fail(); }
    CapturedImage captureRegion(const Rect&) override { fail(); }
    CapturedImage captureWindow(uint32_t) override { fail(); }

  private:
    [[noreturn]] void fail() const {
        // The kind is permissionDenied, not an unavailable kind as in the two classes above, so
        // code that branches on it takes the permission path; the real cause travels only in the
        // message.
        throw ScreenCaptureError(ScreenCaptureError::Kind::permissionDenied, reason_);
    }
    std::string reason_;
};

// Never trusted, so every caller takes its "grant Accessibility" path.
class UnavailableAccessibility final : public Accessibility {
  public:
    explicit UnavailableAccessibility(std::string reason) : reason_(std::move(reason)) {}
    bool isTrusted() const override { return false; }
    bool promptForTrust() override { return false; }
    // Lookups throw here even where the return type could say "none", so a caller can tell a
    // disabled interface from an element that is merely absent.
    std::optional<ElementId> applicationElement(int32_t) override { fail(); }
    AccessibilityElement element(ElementId) override { fail(); }
    std::vector<ElementId> children(ElementId) override { fail(); }
    std::optional<ElementId> parent(ElementId) override { fail(); }
    std::optional<ElementId> window(ElementId) override { fail(); }
    std::optional<ElementId> elementAtPoint(Point) override { fail(); }
    std::optional<ElementId> focusedElement() override { fail(); }
    std::optional<ElementId> focusedElement(int32_t) override { fail(); }
    std::optional<ElementId> menuBar(int32_t) override { fail(); }
    void performAction(ElementId, const std::string&) override { fail(); }
    void setValue(ElementId, const std::string&) override { fail(); }
    void setAttribute(ElementId, const std::string&, const nlohmann::json&) override { fail(); }

  private:
    [[noreturn]] void fail() const {
        throw AccessibilityError(AccessibilityErrorCode::apiDisabled, reason_);
    }
    std::string reason_;
};

// Nobody can answer: each alert is answered on the main loop with its cancel button (or closed
// without a button when it has none), which every asker already treats as "not confirmed", and
// the log says why nobody saw it.
class UnavailableAlertPresenter final : public AlertPresenter {
  public:
    // Only a reference to the loop is kept, so the loop must outlive this presenter.
    UnavailableAlertPresenter(std::string reason, Executor& mainLoop)
        : reason_(std::move(reason)), mainLoop_(mainLoop) {}
    void present(const AlertRequest& request,
                 std::function<void(const AlertResponse&)> onAnswered) override {
        // Worked out before posting because `request` belongs to the caller and may be gone when
        // the task runs.
        const AlertResponse answer = answerUnseen(request, reason_);
        // The task owns copies of all it needs and does not capture `this`, so the presenter may
        // be destroyed before the answer is delivered.
        mainLoop_.post([answer, onAnswered = std::move(onAnswered)] { onAnswered(answer); });
    }
    bool canAsk() const override { return false; }

  private:
    std::string reason_;
    Executor& mainLoop_;
};

// Panels are accepted and kept hidden: a palette that cannot show costs nothing, and its
// owner sees from isVisible() that it is not on screen.
class UnavailablePanelHost final : public PanelHost {
  public:
    // Incremented before it is returned, so the first panel gets 1 and the next 2, and 0 stays
    // free as the starting value. close() gives no id back, so a closed panel's id is not handed
    // out again.
    PanelId createPanel(const PanelOptions&) override { return ++lastPanel_; }
    void setContent(PanelId, const PanelContent&) override {}
    void setFrame(PanelId, const Rect&) override {}
    // Stays empty even after setFrame(), which discards its rectangle, so callers cannot read back
    // a position they set.
    std::optional<Rect> frame(PanelId) const override { return std::nullopt; }
    void show(PanelId) override {}
    void hide(PanelId) override {}
    bool isVisible(PanelId) const override { return false; }
    void close(PanelId) override {}
    std::vector<ScreenInfo> screens() const override { return {}; }

  private:
    PanelId lastPanel_ = 0;
};

}  // namespace

std::shared_ptr<Workspace> unavailableWorkspace(std::string reason) {
    return std::make_shared<UnavailableWorkspace>(std::move(reason));
}

std::shared_ptr<WindowServer> unavailableWindowServer(std::string reason) {
    return std::make_shared<UnavailableWindowServer>(std::move(reason));
}

std::shared_ptr<ScreenCapture> unavailableScreenCapture(std::string reason) {
    return std::make_shared<UnavailableScreenCapture>(std::move(reason));
}

std::shared_ptr<Accessibility> unavailableAccessibility(std::string reason) {
    return std::make_shared<UnavailableAccessibility>(std::move(reason));
}

// The executor is passed on as a reference, so the presenter posts to the caller's own loop and
// not to a copy.
std::shared_ptr<AlertPresenter> unavailableAlertPresenter(std::string reason, Executor& mainLoop) {
    return std::make_shared<UnavailableAlertPresenter>(std::move(reason), mainLoop);
}

// The reason is accepted to match the other factories and then dropped, since no panel method
// throws.
std::shared_ptr<PanelHost> unavailablePanelHost(std::string) {
    return std::make_shared<UnavailablePanelHost>();
}

}  // namespace orvex
