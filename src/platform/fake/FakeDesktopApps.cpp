// The simulated desktop's applications, windows, accessibility trees and screen images.
#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>

#include "platform/fake/FakeDesktop.h"

namespace orvex::fake {

// Applications.

FakeDesktop::AppRecord* FakeDesktop::appLocked(int32_t pid) {
    // The pointer leads into apps_, so it is good only until an application is launched or quits.
    // Callers copy the pid or info they need, or look the record up again, after such a change.
    for (AppRecord& app : apps_) {
        if (app.info.pid == pid) {
            return &app;
        }
    }
    return nullptr;
}

const FakeDesktop::AppRecord* FakeDesktop::appLocked(int32_t pid) const {
    // The cast lets both overloads share one search. The search changes nothing, and the return
    // type makes the record const again for the caller.
    return const_cast<FakeDesktop*>(this)->appLocked(pid);
}

void FakeDesktop::installApplication(const FakeApplication& application) {
    std::lock_guard lock(mutex_);
    // Entries are neither checked nor merged. When two share a path or identifier, the lookups in
    // applicationPath and openApplication take the one installed first.
    installed_.push_back(application);
}

// Registers the application, gives it the root of its accessibility tree, announces it and then,
// if asked, brings it forward. Called with mutex_ held, by launchApplication for the user and by
// openApplication for a service request.
int32_t FakeDesktop::launchLocked(const FakeApplication& application, bool activate) {
    AppRecord record;
    // Identifiers count up and are not reused after an application quits, so an old pid held by a
    // test cannot come to mean a newer application.
    record.info.pid = nextPid_++;
    record.info.name = application.name;
    record.info.bundleIdentifier = application.bundleIdentifier;
    record.info.path = application.path;
    record.info.activationPolicy = application.activationPolicy;
    // A path that is no desktop entry is the program the application runs, as the real desktop
    // reads it from the process.
    if (application.path && !application.path->ends_with(".desktop")) {
        // A path such as "/usr/bin/editor" is listed as a program, while
        // "/usr/share/applications/editor.desktop" is not, since an entry file only describes what
        // to run.
        record.info.programs.push_back(*application.path);
    }
    record.info.windowClasses = application.windowClasses;
    apps_.push_back(record);
    FakeElement root;
    root.role = "AXApplication";
    root.title = application.name;
    // Parent 0 marks a root. The identifier is written to the stored record, because the local one
    // was already copied into apps_ and is used below just for its info.
    apps_.back().element = addElementLocked(0, record.info.pid, root);
    // The event carries a copy of the info taken before activation, and it is queued first, so
    // consumers hear of the launch before the activation that may follow.
    deliverLocked(services_.workspace, [info = record.info](Workspace& workspace) {
        workspace.onApplicationLaunched.emit(info);
    });
    if (activate) {
        bringToFrontLocked(record.info.pid);
    }
    return record.info.pid;
}

int32_t FakeDesktop::launchApplication(const FakeApplication& application, bool activate) {
    std::lock_guard lock(mutex_);
    return launchLocked(application, activate);
}

// Leaves the desktop with no front application. Callers choose the successor themselves:
// bringToFrontLocked has one at hand, while quitLocked and requestHide search for it afterwards.
void FakeDesktop::leaveFrontLocked() {
    if (!frontPid_) {
        return;
    }
    if (AppRecord* old = appLocked(*frontPid_)) {
        // Cleared before the info is copied into the event, so that the deactivation already
        // describes an inactive application.
        old->info.isActive = false;
        deliverLocked(services_.workspace, [info = old->info](Workspace& workspace) {
            workspace.onApplicationDeactivated.emit(info);
        });
    }
    frontPid_.reset();
}

void FakeDesktop::bringToFrontLocked(int32_t pid) {
    AppRecord* app = appLocked(pid);
    // An application already in front causes no events and no change of order, and an unknown pid
    // is ignored.
    if (!app || frontPid_ == pid) {
        return;
    }
    // The old front application hears of its deactivation before the new one of its activation.
    leaveFrontLocked();
    app = appLocked(pid);
    app->info.isActive = true;
    // Coming to the front also unhides the application, which makes its windows visible again
    // unless they are minimized.
    app->info.isHidden = false;
    frontPid_ = pid;
    // Erasing before appending keeps each pid in the list at most once. With 1001, 1002, 1003 in
    // the list, activating 1001 gives 1002, 1003, 1001, so a backward walk meets the most recent
    // application first.
    std::erase(activationOrder_, pid);
    activationOrder_.push_back(pid);
    deliverLocked(services_.workspace, [info = app->info](Workspace& workspace) {
        workspace.onApplicationActivated.emit(info);
    });
}

// Removes the application with its windows, elements and focus, then picks a successor if it was
// in front. The steps depend on each other: events need the record, so it is erased only after the
// deactivation is queued and its info copied.
void FakeDesktop::quitLocked(int32_t pid) {
    AppRecord* app = appLocked(pid);
    if (!app) {
        return;
    }
    // Remembered now because leaveFrontLocked clears frontPid_, and the search for a successor
    // below still has to know.
    const bool wasFront = frontPid_ == pid;
    if (wasFront) {
        leaveFrontLocked();
    }
    // Without this the quitting application would stay in the list from which its successor is
    // chosen.
    std::erase(activationOrder_, pid);
    // A copy, since the termination event is queued after the record has been erased from apps_.
    RunningApplication info = appLocked(pid)->info;
    info.isActive = false;
    const ElementId element = appLocked(pid)->element;
    std::erase_if(windows_,
                  [pid](const WindowRecord& window) { return window.info.ownerPid == pid; });
    // Removing the root takes the whole tree with it, including the elements of the windows just
    // erased.
    removeElementLocked(element);
    focus_.erase(pid);
    std::erase_if(apps_, [pid](const AppRecord& record) { return record.info.pid == pid; });
    // As on a real desktop, the application that was active before comes forward once the
    // quitting one has gone from the front, and the termination is announced last.
    if (wasFront) {
        // Walks from the most recently active application to the oldest. Applications launched
        // without activation are not in the list until they are first activated, so they do not
        // come forward here. If no candidate is regular and visible, nothing is in front.
        for (auto candidate = activationOrder_.rbegin(); candidate != activationOrder_.rend();
             ++candidate) {
            const AppRecord* next = appLocked(*candidate);
            if (next && next->info.activationPolicy == ActivationPolicy::regular &&
                !next->info.isHidden) {
                bringToFrontLocked(*candidate);
                // The loop has to end here: bringToFrontLocked has just reordered
                // activationOrder_, which invalidates the iterator.
                break;
            }
        }
    }
    deliverLocked(services_.workspace,
                  [info](Workspace& workspace) { workspace.onApplicationTerminated.emit(info); });
}

bool FakeDesktop::quitApplication(int32_t pid) {
    std::lock_guard lock(mutex_);
    if (!appLocked(pid)) {
        return false;
    }
    quitLocked(pid);
    return true;
}

bool FakeDesktop::activateApplication(int32_t pid) {
    std::lock_guard lock(mutex_);
    if (!appLocked(pid)) {
        return false;
    }
    // True means the application is running, not that anything changed; for one already in front
    // this call does nothing.
    bringToFrontLocked(pid);
    return true;
}

std::optional<int32_t> FakeDesktop::pidOfApplication(const std::string& name) const {
    std::lock_guard lock(mutex_);
    // Names need not be unique. The search follows launch order, so of two running applications
    // with the same name the earlier one is found.
    for (const AppRecord& app : apps_) {
        if (app.info.name == name) {
            return app.info.pid;
        }
    }
    return std::nullopt;
}

std::vector<RunningApplication> FakeDesktop::runningApplications() const {
    std::lock_guard lock(mutex_);
    std::vector<RunningApplication> running;
    for (const AppRecord& app : apps_) {
        running.push_back(app.info);
    }
    return running;
}

std::optional<RunningApplication> FakeDesktop::frontmostApplication() const {
    std::lock_guard lock(mutex_);
    if (frontPid_) {
        if (const AppRecord* app = appLocked(*frontPid_)) {
            return app->info;
        }
    }
    return std::nullopt;
}

std::optional<std::string> FakeDesktop::applicationPath(const std::string& bundleIdentifier) const {
    std::lock_guard lock(mutex_);
    // Installed applications are asked before running ones, and a match without a path is passed
    // over, so a later entry with the same identifier can still supply one.
    for (const FakeApplication& app : installed_) {
        if (app.bundleIdentifier == bundleIdentifier && app.path) {
            return app.path;
        }
    }
    for (const AppRecord& app : apps_) {
        if (app.info.bundleIdentifier == bundleIdentifier && app.info.path) {
            return app.info.path;
        }
    }
    return std::nullopt;
}

void FakeDesktop::openURL(const std::string& url) {
    // Journaled before the check, so a URL that is then refused is on record too.
    journal_.append(journal::URLOpened{url});
    const size_t colon = url.find(':');
    // All that is asked of a URL is a non-empty scheme: "mailto:someone" passes, while "someone"
    // and ":someone" throw.
    if (colon == std::string::npos || colon == 0) {
        throw WorkspaceError(WorkspaceError::Kind::cannotOpenURL, "No application opens " + url);
    }
}

// Looks among the running applications first and launches an installed one only if none matches,
// so opening the same application twice gives one process. The journal's last field tells the two
// cases apart: true for already running, false for launched here.
RunningApplication FakeDesktop::openApplication(const OpenApplicationRequest& request) {
    std::lock_guard lock(mutex_);
    const auto named = [&request](const std::optional<std::string>& path,
                                  const std::optional<std::string>& bundleIdentifier) {
        // A path in the request decides alone and the identifier is then ignored. The test that
        // the request has an identifier matters: two empty optionals compare equal, so without it
        // a request naming nothing would match any application lacking an identifier.
        return request.path
                   ? path == request.path
                   : request.bundleIdentifier && bundleIdentifier == request.bundleIdentifier;
    };
    for (const AppRecord& app : apps_) {
        // As on the real desktop, a program that runs already is the one asked for, whatever
        // path leads to it.
        if (request.path ? namesApplication(*request.path, app.info.identity())
                         : named(app.info.path, app.info.bundleIdentifier)) {
            const int32_t pid = app.info.pid;
            if (request.activate) {
                bringToFrontLocked(pid);
            }
            journal_.append(journal::ApplicationOpened{request, pid, true});
            // Read after the activation, so the caller gets the info with isActive and isHidden as
            // they are now.
            return appLocked(pid)->info;
        }
    }
    for (const FakeApplication& installed : installed_) {
        if (named(installed.path, installed.bundleIdentifier)) {
            const int32_t pid = launchLocked(installed, request.activate);
            // Journaled after the launch because the entry needs the new pid.
            journal_.append(journal::ApplicationOpened{request, pid, false});
            return appLocked(pid)->info;
        }
    }
    throw WorkspaceError(WorkspaceError::Kind::applicationNotFound,
                         request.path ? "No application at " + *request.path
                                      : "No application with the identifier " +
                                            request.bundleIdentifier.value_or(""));
}

bool FakeDesktop::requestActivation(int32_t pid) {
    // Recorded even when no such application runs. The mutex is not taken here, since
    // activateApplication locks it and std::mutex cannot be locked twice by one thread.
    journal_.append(journal::ApplicationActivationRequested{pid});
    return activateApplication(pid);
}

bool FakeDesktop::requestHide(int32_t pid) {
    journal_.append(journal::ApplicationHideRequested{pid});
    std::lock_guard lock(mutex_);
    AppRecord* app = appLocked(pid);
    if (!app) {
        return false;
    }
    // Set before the application leaves the front: the deactivation event then shows it hidden,
    // and the search below passes over it although it is still the last entry in activationOrder_.
    app->info.isHidden = true;
    if (frontPid_ == pid) {
        leaveFrontLocked();
        // The same choice of successor as in quitLocked: the most recently active application that
        // is regular and not hidden. Without one the desktop is left with nothing in front, and
        // the hidden application can still be activated later.
        for (auto candidate = activationOrder_.rbegin(); candidate != activationOrder_.rend();
             ++candidate) {
            const AppRecord* next = appLocked(*candidate);
            if (next && !next->info.isHidden &&
                next->info.activationPolicy == ActivationPolicy::regular) {
                bringToFrontLocked(*candidate);
                break;
            }
        }
    }
    return true;
}

bool FakeDesktop::requestTermination(int32_t pid, bool force) {
    journal_.append(journal::ApplicationTerminationRequested{pid, force});
    // `force` changes only the journal entry; with or without it the application quits at once.
    return quitApplication(pid);
}

// Screens and windows.

void FakeDesktop::setScreens(std::vector<ScreenInfo> screens) {
    std::lock_guard lock(mutex_);
    screens_ = std::move(screens);
}

std::vector<ScreenInfo> FakeDesktop::screens() const {
    std::lock_guard lock(mutex_);
    return screens_;
}

bool FakeDesktop::windowVisibleLocked(const WindowRecord& window) const {
    // A window is visible when it is not minimized and its application is not hidden. Being
    // covered by other windows or lying outside the screens makes no difference.
    const AppRecord* owner = appLocked(window.info.ownerPid);
    return !window.info.isMinimized && owner && !owner->info.isHidden;
}

WindowInfo FakeDesktop::windowInfoLocked(const WindowRecord& window) const {
    WindowInfo info = window.info;
    // Worked out at each reading instead of being stored, so hiding or activating an application
    // need not touch its windows.
    info.isOnScreen = windowVisibleLocked(window);
    return info;
}

FakeDesktop::WindowRecord* FakeDesktop::windowLocked(WindowId id) {
    // The pointer leads into windows_ and does not survive raising, adding or removing a window,
    // since each of these shifts the records.
    for (WindowRecord& window : windows_) {
        if (window.info.id == id) {
            return &window;
        }
    }
    return nullptr;
}

WindowId FakeDesktop::addWindow(const FakeWindow& window) {
    std::lock_guard lock(mutex_);
    AppRecord* owner = appLocked(window.ownerPid);
    if (!owner) {
        throw std::invalid_argument("No running application owns the window");
    }
    WindowRecord record;
    record.info.id = nextWindowId_++;
    record.info.ownerPid = window.ownerPid;
    record.info.ownerName = owner->info.name.value_or("");
    record.info.title = window.title;
    record.info.frame = window.frame;
    record.info.layer = window.layer;
    record.info.isModalDialog = window.isModalDialog;
    record.color = window.color;
    FakeElement element;
    element.role = "AXWindow";
    element.title = window.title;
    element.frame = window.frame;
    element.actions = {"AXRaise"};
    record.element = addElementLocked(owner->element, window.ownerPid, element);
    // Completes the link in both directions: the record knows its element, and the element its
    // window. elementWindow, the AXRaise action and changes of position or size rely on the
    // second.
    elements_.at(record.element).window = record.info.id;
    windows_.insert(windows_.begin(), record);
    // The insertion at the front ignores layers, and this call corrects it. With a layer 3 window
    // A before a layer 0 window B, a new layer 0 window C goes in as C, A, B and ends as A, C, B.
    raiseWindowLocked(record.info.id);
    return record.info.id;
}

bool FakeDesktop::removeWindow(WindowId id) {
    std::lock_guard lock(mutex_);
    WindowRecord* window = windowLocked(id);
    if (!window) {
        return false;
    }
    // Must come before the erasure below, which invalidates `window`.
    removeElementLocked(window->element);
    std::erase_if(windows_, [id](const WindowRecord& record) { return record.info.id == id; });
    return true;
}

std::optional<ElementId> FakeDesktop::windowElement(WindowId id) const {
    std::lock_guard lock(mutex_);
    for (const WindowRecord& window : windows_) {
        if (window.info.id == id) {
            return window.element;
        }
    }
    return std::nullopt;
}

std::vector<WindowInfo> FakeDesktop::windows(bool onScreenOnly) const {
    std::lock_guard lock(mutex_);
    std::vector<WindowInfo> found;
    for (const WindowRecord& window : windows_) {
        // Both forms of the list keep the order of windows_, front to back; onScreenOnly just
        // leaves out minimized windows and those of hidden applications.
        if (!onScreenOnly || windowVisibleLocked(window)) {
            found.push_back(windowInfoLocked(window));
        }
    }
    return found;
}

std::optional<WindowInfo> FakeDesktop::window(WindowId id) const {
    std::lock_guard lock(mutex_);
    for (const WindowRecord& window : windows_) {
        if (window.info.id == id) {
            return windowInfoLocked(window);
        }
    }
    return std::nullopt;
}

namespace {
WindowServerError windowNotFound(WindowId id) {
    return WindowServerError(WindowServerError::Kind::windowNotFound,
                             "Window " + std::to_string(id) + " not found");
}
}  // namespace

void FakeDesktop::setWindowFrame(WindowId id, const Rect& frame) {
    std::lock_guard lock(mutex_);
    WindowRecord* window = windowLocked(id);
    if (!window) {
        throw windowNotFound(id);
    }
    window->info.frame = frame;
    // The frame is kept twice, in the window record for captures and hit tests and in the element
    // for accessibility reads. Both are written here so that they agree; setElementAttribute does
    // the same from the other side.
    elements_.at(window->element).data.frame = frame;
    journal_.append(journal::WindowFrameSet{id, frame});
}

// Keeps windows_ ordered by falling layer, and within a layer by how recently each window was
// raised or added. An unknown window is ignored here, so raiseWindow checks for it first.
void FakeDesktop::raiseWindowLocked(WindowId id) {
    auto found = std::find_if(windows_.begin(), windows_.end(),
                              [id](const WindowRecord& window) { return window.info.id == id; });
    if (found == windows_.end()) {
        return;
    }
    // Taken as a copy because the record is erased and inserted again. Raising also restores a
    // minimized window.
    WindowRecord record = *found;
    record.info.isMinimized = false;
    windows_.erase(found);
    // Higher layers stay in front: the window goes to the front of its own layer.
    auto position = std::find_if(
        windows_.begin(), windows_.end(),
        [&record](const WindowRecord& w) { return w.info.layer <= record.info.layer; });
    // When all remaining windows have higher layers, the position is the end and the window goes
    // to the very back.
    windows_.insert(position, record);
}

void FakeDesktop::raiseWindow(WindowId id) {
    std::lock_guard lock(mutex_);
    if (!windowLocked(id)) {
        throw windowNotFound(id);
    }
    raiseWindowLocked(id);
    journal_.append(journal::WindowRaised{id});
}

void FakeDesktop::minimizeWindow(WindowId id) {
    std::lock_guard lock(mutex_);
    WindowRecord* window = windowLocked(id);
    if (!window) {
        throw windowNotFound(id);
    }
    // The window keeps its place in windows_ and its element; raising it is what makes it visible
    // again.
    window->info.isMinimized = true;
    journal_.append(journal::WindowMinimized{id});
}

// Accessibility.

bool FakeDesktop::promptForAccessibility() {
    // The prompt is only recorded. It grants nothing, so the result is the permission as it
    // stands, and a test that wants the user to agree calls setPermission.
    journal_.append(journal::AccessibilityPrompted{});
    std::lock_guard lock(mutex_);
    return isTrustedLocked();
}

void FakeDesktop::requireTrustedLocked() const {
    // The service-side element calls make this check before looking up the element, so without the
    // permission they report apiDisabled even for an element that does not exist. The calls by
    // which tests build and inspect the tree skip it.
    if (!isTrustedLocked()) {
        throw AccessibilityError(AccessibilityErrorCode::apiDisabled,
                                 "This process may not use the accessibility interface");
    }
}

const FakeDesktop::ElementNode& FakeDesktop::nodeLocked(ElementId id) const {
    auto found = elements_.find(id);
    if (found == elements_.end()) {
        throw AccessibilityError(AccessibilityErrorCode::invalidElement,
                                 "The element no longer exists");
    }
    return found->second;
}

FakeDesktop::ElementNode& FakeDesktop::nodeLocked(ElementId id) {
    // std::as_const picks the const overload; without it this function would call itself forever.
    // Casting the result back is sound because this object is not const here.
    return const_cast<ElementNode&>(std::as_const(*this).nodeLocked(id));
}

ElementId FakeDesktop::addElementLocked(ElementId parent, int32_t pid, const FakeElement& element) {
    // Counting starts at 1, which leaves 0 free to mean "no parent". Identifiers are not reused,
    // so one kept after its element is removed finds nothing instead of another element.
    const ElementId id = nextElementId_++;
    elements_[id] = ElementNode{element, pid, parent, {}, std::nullopt};
    if (parent != 0) {
        // The parent has to exist already. Appending makes the order of children the order of
        // creation, on which elementAtPoint relies to decide what lies on top.
        elements_.at(parent).children.push_back(id);
    }
    return id;
}

void FakeDesktop::removeElementLocked(ElementId id) {
    auto found = elements_.find(id);
    if (found == elements_.end()) {
        return;
    }
    // A copy, because each child removed below erases itself from this node's own list while the
    // loop runs.
    const std::vector<ElementId> children = found->second.children;
    for (ElementId child : children) {
        removeElementLocked(child);
    }
    found = elements_.find(id);
    // Children go before their parent, so a parent other than 0 is still in the map when its child
    // detaches from it.
    if (found->second.parent != 0) {
        std::erase(elements_.at(found->second.parent).children, id);
    }
    elements_.erase(found);
}

std::optional<ElementId> FakeDesktop::applicationElement(int32_t pid) const {
    std::lock_guard lock(mutex_);
    if (const AppRecord* app = appLocked(pid)) {
        return app->element;
    }
    return std::nullopt;
}

ElementId FakeDesktop::addElement(ElementId parent, const FakeElement& element) {
    std::lock_guard lock(mutex_);
    // Throws invalidElement for an unknown parent. The new element takes its parent's pid, so a
    // whole tree belongs to one application.
    const ElementNode& parentNode = nodeLocked(parent);
    return addElementLocked(parent, parentNode.pid, element);
}

bool FakeDesktop::removeElement(ElementId id) {
    std::lock_guard lock(mutex_);
    if (!elements_.contains(id)) {
        return false;
    }
    removeElementLocked(id);
    return true;
}

void FakeDesktop::setFocusedElement(ElementId id) {
    std::lock_guard lock(mutex_);
    // One entry per process, so focusing an element takes the focus from any other in the same
    // application and leaves other applications alone.
    focus_[nodeLocked(id).pid] = id;
}

std::optional<FakeElement> FakeDesktop::elementState(ElementId id) const {
    std::lock_guard lock(mutex_);
    auto found = elements_.find(id);
    if (found == elements_.end()) {
        return std::nullopt;
    }
    return found->second.data;
}

AccessibilityElement FakeDesktop::readElement(ElementId id) const {
    std::lock_guard lock(mutex_);
    requireTrustedLocked();
    const ElementNode& node = nodeLocked(id);
    AccessibilityElement element;
    element.id = id;
    element.pid = node.pid;
    element.role = node.data.role;
    element.subrole = node.data.subrole;
    element.roleDescription = node.data.roleDescription;
    element.title = node.data.title;
    element.value = node.data.value;
    element.description = node.data.description;
    element.identifier = node.data.identifier;
    element.help = node.data.help;
    element.frame = node.data.frame;
    element.enabled = node.data.enabled;
    // Focus is not stored in the element but compared with the one entry kept for its process, so
    // at most one element of an application reads as focused.
    auto focused = focus_.find(node.pid);
    element.focused = focused != focus_.end() && focused->second == id;
    element.actions = node.data.actions;
    element.childCount = node.children.size();
    element.attributes = node.data.attributes;
    return element;
}

std::vector<ElementId> FakeDesktop::elementChildren(ElementId id) const {
    std::lock_guard lock(mutex_);
    requireTrustedLocked();
    return nodeLocked(id).children;
}

std::optional<ElementId> FakeDesktop::elementParent(ElementId id) const {
    std::lock_guard lock(mutex_);
    requireTrustedLocked();
    const ElementId parent = nodeLocked(id).parent;
    // Zero is an internal marker for a root and is turned into an empty result before it can reach
    // a caller.
    return parent == 0 ? std::nullopt : std::optional<ElementId>(parent);
}

std::optional<ElementId> FakeDesktop::elementWindow(ElementId id) const {
    std::lock_guard lock(mutex_);
    requireTrustedLocked();
    // The climb starts at the element itself, so a window's element is its own answer. A button
    // inside it climbs to the window, while an application's root or its menu bar reaches 0 and
    // has none.
    for (ElementId current = id; current != 0; current = nodeLocked(current).parent) {
        if (nodeLocked(current).window) {
            return current;
        }
    }
    return std::nullopt;
}

std::optional<ElementId> FakeDesktop::elementAtPoint(Point point) const {
    std::lock_guard lock(mutex_);
    requireTrustedLocked();
    // windows_ runs front to back, so the first visible window holding the point hides those
    // behind it, and its result is final.
    for (const WindowRecord& window : windows_) {
        if (!windowVisibleLocked(window) || !window.info.frame.contains(point)) {
            continue;
        }
        // Descend while a child's frame holds the point; later children are drawn over earlier
        // ones, so they are tried first.
        ElementId current = window.element;
        // Each pass goes one level down and the loop ends when no child holds the point. In a 400
        // x 300 window at the origin with a 400 x 50 toolbar and a button from 10 to 40 each way,
        // point (20, 20) gives the button, (200, 20) the toolbar and (200, 200) the window.
        for (bool descended = true; descended;) {
            descended = false;
            const auto& children = nodeLocked(current).children;
            for (auto child = children.rbegin(); child != children.rend(); ++child) {
                const auto& frame = nodeLocked(*child).data.frame;
                // A child without a frame is skipped together with everything below it, even if a
                // descendant's frame holds the point.
                if (frame && frame->contains(point)) {
                    current = *child;
                    descended = true;
                    break;
                }
            }
        }
        return current;
    }
    return std::nullopt;
}

std::optional<ElementId> FakeDesktop::focusedElement(std::optional<int32_t> pid) const {
    std::lock_guard lock(mutex_);
    requireTrustedLocked();
    // Without a pid the question is about the front application, and with nothing in front there
    // is no answer.
    const std::optional<int32_t> owner = pid ? pid : frontPid_;
    if (!owner) {
        return std::nullopt;
    }
    auto found = focus_.find(*owner);
    if (found == focus_.end()) {
        return std::nullopt;
    }
    return found->second;
}

std::optional<ElementId> FakeDesktop::menuBar(int32_t pid) const {
    std::lock_guard lock(mutex_);
    requireTrustedLocked();
    const AppRecord* app = appLocked(pid);
    if (!app) {
        return std::nullopt;
    }
    // Only direct children of the application's root are looked at, and the first with the role
    // counts. Launching creates no menu bar, so a test has to add one.
    for (ElementId child : nodeLocked(app->element).children) {
        if (nodeLocked(child).data.role == "AXMenuBar") {
            return child;
        }
    }
    return std::nullopt;
}

void FakeDesktop::performElementAction(ElementId id, const std::string& action) {
    std::lock_guard lock(mutex_);
    requireTrustedLocked();
    ElementNode& node = nodeLocked(id);
    // An element supports exactly the actions in its list; a window's element starts with AXRaise
    // alone. Refused actions are not journaled.
    if (std::find(node.data.actions.begin(), node.data.actions.end(), action) ==
        node.data.actions.end()) {
        throw AccessibilityError(AccessibilityErrorCode::actionUnsupported,
                                 "The element does not support " + action);
    }
    journal_.append(journal::ElementActionPerformed{id, action});
    // The one action with an effect on the desktop. Others are only journaled, for the test to
    // react to. The raise appears there as an element action, not as WindowRaised.
    if (action == "AXRaise" && node.window) {
        raiseWindowLocked(*node.window);
    }
}

void FakeDesktop::setElementAttribute(ElementId id, const std::string& name,
                                      const nlohmann::json& value) {
    std::lock_guard lock(mutex_);
    requireTrustedLocked();
    ElementNode& node = nodeLocked(id);
    // Only builds the error; the branches throw it, so each ends visibly where the value is
    // refused.
    const auto illegal = [&name] {
        return AccessibilityError(AccessibilityErrorCode::illegalArgument,
                                  "Unsuitable value for " + name);
    };
    if (name == "AXValue") {
        if (!value.is_string()) {
            throw illegal();
        }
        node.data.value = value.get<std::string>();
    } else if (name == "AXPosition" || name == "AXSize") {
        if (!node.data.frame) {
            throw AccessibilityError(AccessibilityErrorCode::attributeUnsupported,
                                     "The element has no " + name);
        }
        // Changed as a copy, so a value that turns out to be malformed leaves the element's frame
        // untouched. Position and size each replace their own half of the frame and keep the
        // other.
        Rect frame = *node.data.frame;
        try {
            if (name == "AXPosition") {
                frame.origin = {value.at("x").get<double>(), value.at("y").get<double>()};
            } else {
                frame.size = {value.at("width").get<double>(), value.at("height").get<double>()};
            }
        } catch (const nlohmann::json::exception&) {
            // at() and get() throw when a key is missing, a number is of the wrong type or the
            // value is no object. Callers see all of these as one illegalArgument error.
            throw illegal();
        }
        node.data.frame = frame;
        if (node.window) {
            if (WindowRecord* window = windowLocked(*node.window)) {
                // Carries the new frame over to the window record, so captures and hit tests
                // follow a window moved through accessibility.
                window->info.frame = frame;
            }
        }
    } else if (name == "AXFocused") {
        if (!value.is_boolean()) {
            throw illegal();
        }
        if (value.get<bool>()) {
            focus_[node.pid] = id;
        } else if (focus_[node.pid] == id) {
            focus_.erase(node.pid);
        }
    } else {
        // Any other name is accepted with any value and shows up in `attributes` when the element
        // is read. Setting "AXTitle", for instance, leaves the element's `title` field as it was.
        node.data.attributes[name] = value;
    }
    // Reached only when the value was accepted; every refusal above throws first.
    journal_.append(journal::ElementAttributeSet{id, name, value});
}

// Screen images: a dark desktop on every screen, black elsewhere, with each visible window painted
// in its colour from the back to the front.

namespace {

// Both colours are opaque and packed as 0xRRGGBBAA, like a window's colour.
constexpr uint32_t kDesktopColor = 0x1E1E1EFF;
constexpr uint32_t kNoScreenColor = 0x000000FF;

// Paints the part of `area` inside `region` onto an image of that region. Both rectangles are in
// desktop coordinates, and one point becomes one pixel counted from the region's corner.
void fill(CapturedImage& image, const Rect& area, const Rect& region, uint32_t color) {
    const Rect visible = intersection(area, region);
    if (visible.isEmpty()) {
        return;
    }
    // Rounding down here and up for the far edges paints every pixel the area touches. With a
    // region starting at x = 100, an area from 110.4 to 120.2 covers columns 10 to 20.
    const int left = static_cast<int>(std::floor(visible.minX() - region.minX()));
    const int top = static_cast<int>(std::floor(visible.minY() - region.minY()));
    // The image's size is rounded to the nearest pixel while this edge is rounded up, so it can be
    // one too far: a region 10.4 wide has 10 columns but an edge of 11. Without the limit the loop
    // would write past the row.
    const int right =
        std::min(image.width, static_cast<int>(std::ceil(visible.maxX() - region.minX())));
    const int bottom =
        std::min(image.height, static_cast<int>(std::ceil(visible.maxY() - region.minY())));
    for (int y = std::max(top, 0); y < bottom; ++y) {
        for (int x = std::max(left, 0); x < right; ++x) {
            // Rows follow one another from the top, four bytes a pixel: in an image 100 wide, x =
            // 2 and y = 1 give (100 + 2) * 4 = 408. Converting before multiplying keeps large
            // images from overflowing int.
            const size_t offset = (static_cast<size_t>(y) * static_cast<size_t>(image.width) +
                                   static_cast<size_t>(x)) *
                                  4;
            // Each cast keeps the lowest byte, so 0x11223344 is stored as 11, 22, 33, 44. Pixels
            // are replaced, not blended, so a colour with low alpha still hides what was painted
            // before.
            image.rgba[offset] = static_cast<uint8_t>(color >> 24);
            image.rgba[offset + 1] = static_cast<uint8_t>(color >> 16);
            image.rgba[offset + 2] = static_cast<uint8_t>(color >> 8);
            image.rgba[offset + 3] = static_cast<uint8_t>(color);
        }
    }
}

CapturedImage blankImage(const Rect& region, uint32_t color) {
    CapturedImage image;
    // A negative size counts as zero. Such an image has no pixels, and fill has nothing to paint.
    image.width = std::max(0, static_cast<int>(std::lround(region.size.width)));
    image.height = std::max(0, static_cast<int>(std::lround(region.size.height)));
    image.rgba.resize(static_cast<size_t>(image.width) * static_cast<size_t>(image.height) * 4);
    fill(image, region, region, color);
    return image;
}

}  // namespace

bool FakeDesktop::requestScreenRecording() {
    journal_.append(journal::ScreenRecordingRequested{});
    // Like the accessibility prompt, the request is recorded but changes no permission.
    // hasPermission is a public call, so it is made without holding the mutex.
    return hasPermission(Permission::screenRecording);
}

// `what` serves only as the journal's description of the capture; the pixels depend on the region
// alone.
CapturedImage FakeDesktop::captureRegion(const Rect& region, const std::string& what) {
    std::lock_guard lock(mutex_);
    // Checked before journaling, so the journal lists only captures that were permitted.
    if (!granted_.contains(Permission::screenRecording)) {
        throw ScreenCaptureError(ScreenCaptureError::Kind::permissionDenied,
                                 "Screen recording is not permitted");
    }
    journal_.append(journal::ScreenCaptured{what});
    CapturedImage image = blankImage(region, kNoScreenColor);
    for (const ScreenInfo& screen : screens_) {
        fill(image, screen.frame, region, kDesktopColor);
    }
    // windows_ runs front to back, so it is walked in reverse and nearer windows paint over those
    // behind.
    for (auto window = windows_.rbegin(); window != windows_.rend(); ++window) {
        if (windowVisibleLocked(*window)) {
            fill(image, window->info.frame, region, window->color);
        }
    }
    return image;
}

CapturedImage FakeDesktop::captureWindow(WindowId id) {
    std::lock_guard lock(mutex_);
    if (!granted_.contains(Permission::screenRecording)) {
        throw ScreenCaptureError(ScreenCaptureError::Kind::permissionDenied,
                                 "Screen recording is not permitted");
    }
    WindowRecord* window = windowLocked(id);
    // A minimized window or one of a hidden application is reported just like one that does not
    // exist.
    if (!window || !windowVisibleLocked(*window)) {
        throw ScreenCaptureError(ScreenCaptureError::Kind::windowNotFound,
                                 "Window " + std::to_string(id) + " is not on screen");
    }
    journal_.append(journal::ScreenCaptured{"window " + std::to_string(id)});
    // Only this window's colour is painted, so windows lying over it do not show, unlike in
    // captureRegion.
    return blankImage(window->info.frame, window->color);
}

}  // namespace orvex::fake
