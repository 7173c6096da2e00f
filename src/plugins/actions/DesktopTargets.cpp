/*
 * Picks the application, window or screen an action works on, from lists asked of the desktop at
 * each call. An explicit name or title is searched for and its absence is an error, without
 * falling back to the front one. Without it, the front application decides. Results are returned
 * by value, so they are snapshots that outlive the lists but do not follow later changes.
 */
#include "plugins/actions/DesktopTargets.h"

#include <algorithm>
#include <cctype>

#include "platform/Workspace.h"

namespace orvex {
namespace {

// Lowers byte by byte. The lambda takes unsigned char because std::tolower is undefined for
// negative values.
std::string lowered(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

}  // namespace

RunningApplication targetApplication(const Platform& desktop,
                                     const std::optional<std::string>& name) {
    if (!name) {
        if (auto front = desktop.workspace->frontmostApplication()) {
            return *front;
        }
        throw WorkspaceError(WorkspaceError::Kind::applicationNotFound,
                             "No application is in front");
    }
    const std::string wanted = lowered(*name);
    for (const RunningApplication& app : desktop.workspace->runningApplications()) {
        // The whole name must match, unlike a window title, where a part is enough: "Files" does
        // not find "Files Beta". Applications without a name are passed over.
        if (app.name && lowered(*app.name) == wanted) {
            return app;
        }
    }
    throw WorkspaceError(WorkspaceError::Kind::applicationNotFound,
                         "No application named \"" + *name + "\" is running");
}

WindowInfo targetWindow(const Platform& desktop, const std::optional<std::string>& title) {
    const auto windows = desktop.windowServer->windows(true);
    // Both searches below use this filter, so a minimized window is not chosen even when its title
    // matches.
    const auto ordinary = [](const WindowInfo& window) {
        return window.layer == 0 && !window.isMinimized;
    };
    if (title) {
        const std::string wanted = lowered(*title);
        for (const WindowInfo& window : windows) {
            if (ordinary(window) && window.title &&
                lowered(*window.title).find(wanted) != std::string::npos) {
                return window;
            }
        }
        throw WindowServerError(WindowServerError::Kind::windowNotFound,
                                "No window has a title containing \"" + *title + "\"");
    }
    const auto front = desktop.workspace->frontmostApplication();
    const WindowInfo* first = nullptr;
    // One pass serves both choices: a window of the front application returns at once, while the
    // first ordinary window is remembered in case none turns up. The list's order decides which
    // counts as front.
    for (const WindowInfo& window : windows) {
        if (!ordinary(window)) {
            continue;
        }
        if (front && window.ownerPid == front->pid) {
            return window;
        }
        // Points into the local list, which is why the result is copied out on return.
        first = first ? first : &window;
    }
    if (!first) {
        throw WindowServerError(WindowServerError::Kind::windowNotFound,
                                "There is no window to act on");
    }
    return *first;
}

ScreenInfo screenOf(const Platform& desktop, const Rect& frame) {
    const auto screens = desktop.windowServer->screens();
    if (screens.empty()) {
        throw WindowServerError(WindowServerError::Kind::unavailable, "There is no screen");
    }
    // The centre decides for a window that spans two screens: with x 1800 and width 400 it lies at
    // 2000, so a screen starting at 1920 gets it.
    const Point centre{frame.origin.x + frame.size.width / 2,
                       frame.origin.y + frame.size.height / 2};
    for (const ScreenInfo& screen : screens) {
        if (screen.frame.contains(centre)) {
            return screen;
        }
    }
    for (const ScreenInfo& screen : screens) {
        if (screen.isMain) {
            return screen;
        }
    }
    // Used when no screen holds the centre and none is marked main; the list is known not to be
    // empty here.
    return screens.front();
}

}  // namespace orvex
